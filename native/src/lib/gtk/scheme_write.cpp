// The page scheme's write endpoint (lib/host/page_write.hpp): the body of a page's request goes to
// plugin:fs|write as bytes, through the dispatcher like a message's call.
#include <optional>
#include <vector>

#include "lib/gtk/gtk_host_internal.hpp"
#include "lib/gtk/startup_trace.hpp"
#include "lib/host/page_write.hpp"

namespace swk::gtk {

using host::json;

namespace {

void answer_text(WebKitURISchemeRequest* request, std::string text) {
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "application/json");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void answer(WebKitURISchemeRequest* request, const host::CallResult& result) {
  const json wire = result.ok ? json{{"ok", result.value}} : json{{"err", result.error}};
  answer_text(request, to_json_text(wire));
}

// The whole body, or no value when it holds more than `limit` bytes or cannot be read. The web
// process has handed the body over before the request arrives, so reading it does not wait.
std::optional<std::vector<std::uint8_t>> read_body(WebKitURISchemeRequest* request, std::size_t limit) {
  std::vector<std::uint8_t> out;
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) return out;
  bool ok = true;
  constexpr std::size_t kStep = 256 * 1024;
  for (;;) {
    const std::size_t at = out.size();
    out.resize(at + kStep);
    gsize got = 0;
    if (!g_input_stream_read_all(body, out.data() + at, kStep, &got, nullptr, nullptr)) ok = false;
    out.resize(at + got);
    if (!ok || got < kStep || out.size() > limit) break;
  }
  g_object_unref(body);
  if (!ok || out.size() > limit) return std::nullopt;
  return out;
}

}  // namespace

bool GtkHost::serve_write(WebKitURISchemeRequest* request) {
  if (!host::is_write_endpoint(webkit_uri_scheme_request_get_uri(request))) return false;
  const auto from = sender_of(webkit_uri_scheme_request_get_web_view(request));
  // As for a message: a window showing a page that is not ours gets a refusal before anything else.
  if (!from || from->origin != context::kAppOrigin || !dispatcher_) {
    answer(request, host::CallResult::failure("not allowed"));
    return true;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const auto verdict = host::read_write_request(
      method ? method : "", headers ? soup_message_headers_get_one(headers, host::kWriteTokenHeader) : nullptr,
      headers ? soup_message_headers_get_one(headers, host::kWriteRidHeader) : nullptr, from->token);
  if (const auto* refusal = std::get_if<std::string>(&verdict)) {
    answer(request, host::CallResult::failure(*refusal));
    return true;
  }
  auto bytes = read_body(request, host::kMaxWriteBytes);
  if (!bytes) {
    answer(request, host::CallResult::failure("message too large"));
    return true;
  }
  const json args = {{"rid", std::get<std::uint32_t>(verdict)}, {"data", json::binary(std::move(*bytes))}};
  const host::CallContext call{this, from->label, from->origin};
  if (trace_enabled()) trace_mark("call " + from->label + " plugin:fs|write");
  g_object_ref(request);
  dispatcher_->dispatch(call, "plugin:fs|write", args, [request, label = from->label](const host::CallResult& result) {
    if (trace_enabled()) trace_mark("answered " + label + " plugin:fs|write");
    answer(request, result);
    g_object_unref(request);
  });
  return true;
}

}  // namespace swk::gtk
