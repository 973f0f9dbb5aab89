// The channel between the host and its pages: the scripts injected into every page (page_channel.js
// in the page's world, channel_bridge.js in the channel's), calls from pages handed to the
// dispatcher, events sent to pages, and script run in a page on the host's behalf.
#include <memory>
#include <string>
#include <string_view>

#include "lib/gtk/channel_bridge.hpp"
#include "lib/gtk/gtk_host_internal.hpp"
#include "lib/gtk/startup_trace.hpp"
#include "lib/host/page_message.hpp"
#include "lib/host/page_write.hpp"
#include "page_scripts.hpp"  // generated from the .js files

namespace swk::gtk {

using host::json;

namespace {

// A page script with its one placeholder (checked by the build) replaced by `value`.
std::string filled(std::string_view script, std::string_view placeholder, const std::string& value) {
  const size_t at = script.find(placeholder);
  std::string out(script.substr(0, at));
  out += value;
  out += script.substr(at + placeholder.size());
  return out;
}

enum class MessageProbe { not_text, foreign, too_large, readable };

// Looks at a posted value inside its script context: its type, whether it begins with `prefix`
// and its length, each at a cost independent of the value's size.
MessageProbe probe_message(JSCContext* js, JSCValue* value, const std::string& prefix) {
  if (!jsc_value_is_string(value)) return MessageProbe::not_text;
  // Compiled once per context and kept with it.
  auto* probe = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(js), "swk-message-probe"));
  if (!probe) {
    const std::string source = "(function (s, p) { return !s.startsWith(p) ? 1 : s.length > " +
                               std::to_string(host::kMaxMessageBytes) + " ? 2 : 3; })";
    probe = jsc_context_evaluate(js, source.c_str(), -1);
    if (!probe || !jsc_value_is_function(probe)) {
      if (probe) g_object_unref(probe);
      jsc_context_clear_exception(js);
      return MessageProbe::foreign;
    }
    g_object_set_data_full(G_OBJECT(js), "swk-message-probe", probe, g_object_unref);
  }
  JSCValue* verdict =
      jsc_value_function_call(probe, JSC_TYPE_VALUE, value, G_TYPE_STRING, prefix.c_str(), G_TYPE_NONE);
  const int code = verdict && jsc_value_is_number(verdict) ? jsc_value_to_int32(verdict) : 1;
  if (verdict) g_object_unref(verdict);
  jsc_context_clear_exception(js);
  return code == 3 ? MessageProbe::readable : code == 2 ? MessageProbe::too_large : MessageProbe::foreign;
}

}  // namespace

std::string channel_bridge_script() {
  return filled(kChannelBridgeScript, "SWK_MAX_MESSAGE_BYTES", std::to_string(host::kMaxMessageBytes));
}

std::string GtkHost::injected_script(const View& v) const {
  const json values = {{"label", v.label},
                       {"token", v.token},
                       {"write", {{"url", host::kWriteEndpoint}, {"token", host::kWriteTokenHeader}, {"rid", host::kWriteRidHeader}}},
                       {"os", {{"name", os_.name}, {"version", os_.version}, {"arch", os_.arch}, {"family", os_.family}}}};
  return filled(kPageChannelScript, "SWK_PAGE_VALUES", to_json_text(values));
}

std::optional<GtkHost::Sender> GtkHost::sender_of(WebKitWebView* web) const {
  for (const auto& [label, v] : views_) {
    if (v->destroyed || v->web != web) continue;
    const char* uri = webkit_web_view_get_uri(v->web);
    return Sender{v->label, v->token, host::origin_of(uri ? uri : "")};
  }
  return std::nullopt;
}

void GtkHost::emit_to_view(View& v, const std::string& event, const json& payload,
                           const std::optional<std::string>& source) {
  if (!v.listens(event)) return;
  const json message = {{"event", event}, {"payload", payload}, {"source", source ? json(*source) : json()}};
  const std::string script = "window.__SWK_HOST__ && window.__SWK_HOST__.__emit(" + to_json_text(message) + ");";
  webkit_web_view_evaluate_javascript(v.web, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkHost::emit(const std::optional<std::string>& target, const std::string& event, const json& payload,
                   const std::optional<std::string>& source) {
  if (target) {
    auto it = views_.find(*target);
    if (it != views_.end() && !it->second->destroyed) emit_to_view(*it->second, event, payload, source);
    return;
  }
  for (auto& [label, v] : views_)
    if (!v->destroyed) emit_to_view(*v, event, payload, source);
}

void GtkHost::listen(const std::string& window, const std::string& event, std::int64_t id) {
  view(window).listeners[event].insert(id);
}

void GtkHost::unlisten(const std::string& window, const std::string& event, std::int64_t id) {
  View& v = view(window);
  if (auto it = v.listeners.find(event); it != v.listeners.end()) it->second.erase(id);
}

gboolean GtkHost::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
  auto* v = static_cast<View*>(data);
  GtkHost* self = v->host;
  JSCContext* js = jsc_value_get_context(value);
  auto answer = [reply, js](const host::CallResult& result) {
    const json wire = result.ok ? json{{"ok", result.value}} : json{{"err", result.error}};
    JSCValue* text = jsc_value_new_string(js, to_json_text(wire).c_str());
    webkit_script_message_reply_return_value(reply, text);
    g_object_unref(text);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);

  // A page that is not ours (the window followed a link away) gets a refusal before anything of
  // its message is read.
  const char* uri = webkit_web_view_get_uri(v->web);
  const std::string origin = host::origin_of(uri ? uri : "");
  if (origin != context::kAppOrigin || !self->dispatcher_) {
    answer(host::CallResult::failure("not allowed"));
    return TRUE;
  }
  // A frame of another origin inside our page posts here too, and does not know the token. Its
  // size and its first characters are looked at where the value lies, so neither a large nor a
  // foreign message is copied.
  switch (probe_message(js, value, host::message_prefix(v->token))) {
    case MessageProbe::not_text:
      answer(host::CallResult::failure("invalid call"));
      return TRUE;
    case MessageProbe::foreign:
      answer(host::CallResult::failure("not allowed"));
      return TRUE;
    case MessageProbe::too_large:
      answer(host::CallResult::failure("message too large"));
      return TRUE;
    case MessageProbe::readable:
      break;
  }
  char* raw = jsc_value_to_string(value);
  host::PageMessage message = host::read_page_message(raw ? std::string_view(raw) : std::string_view(), v->token);
  g_free(raw);

  switch (message.kind) {
    case host::PageMessage::Kind::loaded:
      if (settle_reveal(*v)) show_now(*v);
      // The windows share the first page's process and thread, and its page still fetches and
      // shows its first content after its load event: the hidden pages wait a little longer.
      if (v == self->first_view_ && !self->first_load_done_ && self->deferred_timer_)
        self->release_deferred_loads_in(kDeferredAfterLoadMs);
      answer(host::CallResult::success(nullptr));
      break;
    case host::PageMessage::Kind::refused:
      answer(host::CallResult::failure(message.error));
      break;
    case host::PageMessage::Kind::call: {
      host::CallContext call{self, v->label, origin};
      if (trace_enabled()) {
        trace_mark("call " + v->label + " " + message.command);
        self->dispatcher_->dispatch(call, message.command, message.args,
                                    [answer, what = v->label + " " + message.command](const host::CallResult& r) {
                                      trace_mark("answered " + what);
                                      answer(r);
                                    });
        break;
      }
      self->dispatcher_->dispatch(call, message.command, message.args, answer);
      break;
    }
  }
  return TRUE;
}

void GtkHost::evaluate(const std::string& label, const std::string& body,
                       std::function<void(bool, std::string)> done) {
  auto it = views_.find(label);
  if (it == views_.end() || it->second->destroyed) return done(false, "window " + label + " not found");
  auto* callback = new std::function<void(bool, std::string)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      it->second->web, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer p) {
        std::unique_ptr<std::function<void(bool, std::string)>> cb(
            static_cast<std::function<void(bool, std::string)>*>(p));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          (*cb)(false, error ? error->message : "evaluation failed");
          if (error) g_error_free(error);
          return;
        }
        char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
        (*cb)(true, text ? text : "null");
        g_free(text);
        g_object_unref(value);
      },
      callback);
}

}  // namespace swk::gtk
