/*
 * Answers path questions by working on the text of the path, without following links. Handlers
 * read their arguments through text_arg and list_arg, which throw before any path is built, and
 * most pass the result through normal to get one spelling. resolve also depends on the process's
 * working directory, and resolve_directory on the application folders.
 */
#include "lib/ops/path.hpp"

#include "lib/command_error.hpp"

namespace swk::ops {

namespace fs = std::filesystem;

namespace {

std::string text_arg(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    throw CommandError(std::string("missing or invalid argument `") + key + "`");
  return args[key].get<std::string>();
}

// An empty list is accepted; join then answers ".".
std::vector<std::string> list_arg(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_array())
    throw CommandError(std::string("missing or invalid argument `") + key + "`");
  std::vector<std::string> parts;
  for (const auto& part : args[key]) {
    if (!part.is_string()) throw CommandError(std::string("argument `") + key + "` must hold texts");
    parts.push_back(part.get<std::string>());
  }
  return parts;
}

// "." and ".." folded, no trailing separator, "." for nothing.
std::string normal(const fs::path& path) {
  fs::path result = path.lexically_normal();
  // lexically_normal keeps a trailing separator: "/a/b/" has no filename, so its parent "/a/b" is
  // taken. "/" has no relative part and stays as it is.
  if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
  const std::string text = result.string();
  return text.empty() ? "." : text;
}

fs::path joined(const std::vector<std::string>& parts) {
  fs::path path;
  // An absolute part replaces what came before it: "/a" then "/b" gives "/b", while "a" then "b"
  // gives "a/b".
  for (const auto& part : parts) path /= part;
  return path;
}

}  // namespace

std::vector<OpCommand> path_commands(const AppFolders& folders) {
  return {
      {"resolve_directory", false, [folders](const json& args) -> json {
         const std::string name = text_arg(args, "directory");
         const auto folder = folders.by_name(name);
         if (!folder) throw CommandError("unknown directory " + name);
         fs::path path = *folder;
         if (args.contains("path") && args["path"].is_string()) {
           // An absolute path is refused because /= would discard the folder. An empty one only
           // adds a separator, which normal removes.
           const fs::path below(args["path"].get<std::string>());
           if (below.is_absolute()) throw CommandError("the path below a directory must be relative");
           path /= below;
         }
         return normal(path);
       }},
      {"join", false, [](const json& args) -> json { return normal(joined(list_arg(args, "paths"))); }},
      {"resolve", false, [](const json& args) -> json {
         std::error_code error;
         const fs::path path = fs::absolute(joined(list_arg(args, "paths")), error);
         if (error) throw CommandError("cannot resolve the path: " + error.message());
         return normal(path);
       }},
      {"normalize", false, [](const json& args) -> json { return normal(text_arg(args, "path")); }},
      {"dirname", false, [](const json& args) -> json {
         // The trailing separator goes first, so "/a/b/" gives "/a" rather than "/a/b". "/a" gives
         // "/", while "/" and a lone "a" have no parent to name and fail. The answer is not
         // folded.
         const fs::path path(text_arg(args, "path"));
         fs::path trimmed = path;
         if (!trimmed.has_filename() && trimmed.has_relative_path()) trimmed = trimmed.parent_path();
         if (!trimmed.has_relative_path() || trimmed.parent_path().empty())
           throw CommandError("Couldn't get the parent directory");
         return trimmed.parent_path().string();
       }},
      {"basename", false, [](const json& args) -> json {
         fs::path path(text_arg(args, "path"));
         if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
         if (!path.has_filename() || path.filename() == "..") throw CommandError("Couldn't get the basename");
         std::string name = path.filename().string();
         if (args.contains("ext") && args["ext"].is_string()) {
           const std::string ext = args["ext"].get<std::string>();
           // The ending is cut only when something remains: "b.txt" with ".txt" gives "b", but a
           // file named ".txt" keeps its name.
           if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext))
             name.resize(name.size() - ext.size());
         }
         return name;
       }},
      {"extname", false, [](const json& args) -> json {
         const fs::path path(text_arg(args, "path"));
         const std::string ext = path.extension().string();
         // The extension includes its dot, so "a." yields "." and fails like a name without one.
         // "a.tar.gz" gives "gz".
         if (ext.size() < 2) throw CommandError("Couldn't get the extension of the file");
         return ext.substr(1);
       }},
      {"is_absolute", false, [](const json& args) -> json { return fs::path(text_arg(args, "path")).is_absolute(); }},
  };
}

}  // namespace swk::ops
