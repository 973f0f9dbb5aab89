// Install time of a whole-Bible archive through the install command, and the time of one chapter
// query through the host's SQL operations. Prints its figures; the targets are install < 300 ms
// and chapter query < 2 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "api/download/process_offline_bible.hpp"
#include "fixtures/bible_fixture.hpp"
#include "fixtures/ops_fixture.hpp"
#include "lib/ops/sql.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Read from the steady clock, so a change of the system time during a run cannot bend a figure;
// the result keeps fractions of a millisecond.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Summary {
  double median, p95, max;
};

// Sorts its own copy, so the caller's order stays. Needs at least one sample. The indexes round
// down: 2000 samples give entries 1000 and 1900, while 10 samples give entries 5 and 9, so there
// the p95 is the maximum.
Summary summarise(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples[samples.size() / 2], samples[samples.size() * 95 / 100], samples.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int installs = argc > 1 ? std::atoi(argv[1]) : 10;
  const int queries = argc > 2 ? std::atoi(argv[2]) : 2000;

  swk::testing::TempDir temp;
  const auto folders = swk::testing::folders_below(temp.path());
  const fs::path built = temp.path() / "built" / "eng.sqlite";
  fs::create_directories(built.parent_path());
  fs::create_directories(folders.data / "downloads");
  const auto stats = swk::testing::make_bible_database(built);
  const fs::path archive_copy = temp.path() / "built" / "eng.tar";
  // The master archive stays outside the downloads folder, because each install deletes the
  // archive it is given.
  swk::testing::write_tar(archive_copy, {swk::testing::file_member("eng.sqlite", swk::testing::read_file(built))});
  std::printf("whole Bible: %d books, %d verses, database %.1f MiB, archive %.1f MiB\n", stats.books,
              stats.verses, fs::file_size(built) / 1048576.0, fs::file_size(archive_copy) / 1048576.0);

  swk::ops::SqlRegistry registry(folders);
  const auto sql = swk::ops::sql_commands(folders, registry);
  const json args = {{"path", "downloads/eng.tar"}, {"language", "eng"}};

  std::vector<double> install_ms;
  for (int i = 0; i < installs; ++i) {
    // Puts back the archive the previous run deleted, before the clock starts, so the copy is not
    // part of the install time.
    fs::copy_file(archive_copy, folders.data / "downloads" / "eng.tar", fs::copy_options::overwrite_existing);
    const auto start = Clock::now();
    swk::download::process_offline_bible(args, folders, registry);
    install_ms.push_back(ms_since(start));
  }
  const Summary install = summarise(install_ms);
  // The verdict takes the slowest install, so a single run of 300 ms or more misses the target.
  std::printf("install (%d runs, second and later replace the installed database): median %.1f ms, "
              "p95 %.1f ms, max %.1f ms  [target < 300 ms: %s]\n",
              installs, install.median, install.p95, install.max, install.max < 300 ? "met" : "MISSED");

  const std::string db = "sqlite:" + (folders.data / "bibles" / "eng.sqlite").string();
  auto start = Clock::now();
  // Timed apart from the queries, so its cost stays out of their median and p95.
  swk::testing::run(sql, "load", {{"db", db}});
  std::printf("load: %.2f ms\n", ms_since(start));

  const auto& chapters = swk::testing::chapters_per_book();
  // The fixed seed draws the same chapters in each run, which keeps runs comparable.
  std::mt19937 random(7);
  std::vector<double> query_ms;
  std::size_t rows = 0;
  for (int i = 0; i < queries; ++i) {
    // Books and chapters count from 1 but the table from 0: book 66 reads entry 65.
    const int book = 1 + static_cast<int>(random() % 66);
    const int chapter = 1 + static_cast<int>(random() % chapters[book - 1]);
    start = Clock::now();
    const json result = swk::testing::run(
        sql, "select",
        {{"db", db}, {"query", "SELECT * FROM verses WHERE book_id = ? AND chapter = ?"}, {"values", {book, chapter}}});
    query_ms.push_back(ms_since(start));
    rows += result.size();
  }
  const Summary query = summarise(query_ms);
  // Unlike the installs, the queries are judged by their p95, so a few slow outliers do not miss
  // the target.
  std::printf("chapter query (%d random chapters, %.1f verses each): median %.3f ms, p95 %.3f ms, "
              "max %.3f ms  [target < 2 ms: %s]\n",
              queries, static_cast<double>(rows) / queries, query.median, query.p95, query.max,
              query.p95 < 2 ? "met" : "MISSED");
  return 0;
}
