// The page scheme (swk://app): the interface's files, served from the host's asset table;
// large files are decompressed off the main loop. Writes from pages are scheme_write.cpp's.
#include <string>

#include "lib/gtk/gtk_host.hpp"
#include "lib/gtk/startup_trace.hpp"
#include "lib/host/page_message.hpp"

namespace swk::gtk {

namespace {

void fail_request(WebKitURISchemeRequest* request, GQuark domain, int code, const std::string& message) {
  GError* error = g_error_new_literal(domain, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Answers the request with the plain bytes of `record`; takes `body`.
void respond(WebKitURISchemeRequest* request, const context::AssetRecord& record, std::string* body) {
  const std::string type(context::content_type_for(record.path));
  const gsize size = body->size();
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); },
                                             body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  if (trace_enabled()) trace_mark(std::string("served ") + webkit_uri_scheme_request_get_uri(request));
}

// Files up to this size are decompressed at once on the main thread: handing them to a thread
// would cost more than the work. Larger ones (the big modules and the fonts, milliseconds each)
// are decompressed on GLib's worker threads, so that the main loop goes on serving the page's
// other requests and the windows meanwhile, and several files decompress side by side.
constexpr size_t kInlineDecompressLimit = 64 * 1024;

}  // namespace

void GtkHost::serve_scheme(WebKitURISchemeRequest* request, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (trace_enabled()) trace_mark("request " + uri);
  if (host->serve_write(request)) return;
  const context::AssetRecord* record = nullptr;
  if (host::origin_of(uri) == context::kAppOrigin) {
    // The path as sent, still percent-encoded: the lookup decodes it once.
    std::string_view rest = std::string_view(uri).substr(std::string_view("swk://app").size());
    record = host->context_.assets.lookup(rest);
  }
  if (!record) {
    fail_request(request, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: " + uri);
    return;
  }
  if (record->plain_size <= kInlineDecompressLimit) {
    try {
      respond(request, *record, new std::string(context::decompress(*record)));
    } catch (const std::exception& e) {
      fail_request(request, G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
    }
    return;
  }
  // The record lies in the executable's static table, so it outlives the task; the task holds the
  // request, and the answer is given on the main loop.
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* req = static_cast<WebKitURISchemeRequest*>(data);
        GTask* done = G_TASK(result);
        const auto* rec = static_cast<const context::AssetRecord*>(g_task_get_task_data(done));
        GError* error = nullptr;
        if (auto* body = static_cast<std::string*>(g_task_propagate_pointer(done, &error)))
          respond(req, *rec, body);
        else {
          webkit_uri_scheme_request_finish_error(req, error);
          g_error_free(error);
        }
        g_object_unref(req);
      },
      g_object_ref(request));
  g_task_set_task_data(task, const_cast<context::AssetRecord*>(record), nullptr);
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    try {
      g_task_return_pointer(t, new std::string(context::decompress(*static_cast<const context::AssetRecord*>(data))),
                            [](gpointer p) { delete static_cast<std::string*>(p); });
    } catch (const std::exception& e) {
      g_task_return_new_error(t, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what());
    }
  });
  g_object_unref(task);
}

}  // namespace swk::gtk
