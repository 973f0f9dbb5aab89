#include "lib/gtk/gtk_host.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <set>

#include <gdk/gdkx.h>

#include "lib/command_error.hpp"
#include "lib/desktop/chrome_css.hpp"
#include "lib/desktop/storage_salvage.hpp"
#include "lib/desktop/window_values.hpp"
#include "lib/gtk/channel_bridge.hpp"
#include "lib/gtk/media_policy.hpp"
#include "lib/gtk/startup_trace.hpp"
#include "lib/gtk/windows.hpp"
#include "lib/host/page_message.hpp"
#include "lib/host/page_write.hpp"

namespace swk::gtk {

using host::json;

struct GtkHost::View {
  GtkHost* host = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* web = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::string token;  // proves that a message comes from the script the host injected
  std::map<std::string, std::set<std::int64_t>, std::less<>> listeners;
  int x = INT_MIN, y = INT_MIN, width = -1, height = -1;
  // Size and position (logical) when the window was last seen on screen: a hidden window reports
  // these, since GTK's own answers for an unmapped window are guesses.
  std::optional<GdkRectangle> last_on_screen;
  // Its maximized, minimized and full-screen state then: a window the desktop has withdrawn no
  // longer reports it.
  GdkWindowState last_state = GdkWindowState(0);
  // Size and position (logical) when it was last neither maximized, full screen nor minimized.
  std::optional<GdkRectangle> last_normal;
  bool always_on_top = false;
  bool destroyed = false;
  // The page a hidden window loads once the first window's page has loaded (empty: none waits).
  std::string deferred_uri;
  // A window opened beside others shows once its page has loaded, or when this timer fires (0:
  // nothing pending). Shown at once, its still empty view makes GTK's drawing wait for the page's
  // first frame, up to half a second, on the main loop that also serves that page's files and
  // answers its navigation: the window would stay blank meanwhile and its page start late.
  guint reveal_timer = 0;
  bool reveal_focus = false;

  bool listens(std::string_view event) const {
    auto it = listeners.find(event);
    return it != listeners.end() && !it->second.empty();
  }
};

namespace {

std::string random_token() {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 32; ++i) out += hex[rd() % 16];
  return out;
}

// ensure_ascii keeps U+2028/2029 and every other non-ASCII character escaped, so the text is safe
// inside script as well as JSON; broken UTF-8 from a page is replaced rather than fatal.
std::string to_json_text(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); }

// The time, in UTC, that names a damaged storage file's copy.
std::string salvage_stamp() {
  GDateTime* now = g_date_time_new_now_utc();
  gchar* text = g_date_time_format(now, "%Y%m%dT%H%M%S");
  std::string stamp(text);
  g_free(text);
  g_date_time_unref(now);
  return stamp;
}

bool valid_label(std::string_view label) {
  if (label.empty()) return false;
  for (unsigned char c : label)
    if (!std::isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  return true;
}

}  // namespace

GtkHost::GtkHost(const context::AppContext& context, host::PluginRegistry& registry, host::OsInfo os)
    : context_(context), registry_(registry), os_(std::move(os)) {}

void GtkHost::start() {
  const auto data_dir = (context_.folders.local_data / "webview").string();
  // Before the web view opens its storage: left to it, a damaged file would be deleted unseen.
  desktop::salvage_local_storage_folder(context_.folders.local_data / "webview" / "localstorage", salvage_stamp());
  const auto cache_dir = (context_.folders.cache / "webview").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // Secure (Web Crypto, randomUUID) and CORS-enabled, but not local: a local scheme loses
  // same-origin fetch and module scripts.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "swk");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "swk");
  webkit_web_context_register_uri_scheme(web_context_, "swk", serve_scheme, this, nullptr);
  if (trace_enabled())
    g_signal_connect(web_context_, "initialize-web-extensions",
                     G_CALLBACK(+[](WebKitWebContext*, gpointer) { trace_mark("web process spawn"); }), nullptr);

  // The chrome's style sheet is there before any window: the menu bars have their painted
  // measures from the start, so the first chrome paint changes their colours only.
  chrome_provider_ = gtk_css_provider_new();
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(chrome_provider_),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  const std::string css = desktop::chrome_css(desktop::chrome_is_dark());
  gtk_css_provider_load_from_data(chrome_provider_, css.c_str(), static_cast<gssize>(css.size()), nullptr);

  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  system_prefers_dark_ = dark;
  last_theme_ = current_theme();
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme_changed), this);
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_changed), this);
}

GtkHost::~GtkHost() {
  if (!web_context_) return;  // never started
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  for (auto& [label, v] : views_) {
    if (v->destroyed) continue;
    g_signal_handlers_disconnect_by_data(v->window, v.get());
    g_signal_handlers_disconnect_by_data(v->web, v.get());
    g_signal_handlers_disconnect_by_data(v->content, v.get());
    gtk_widget_destroy(GTK_WIDGET(v->window));
  }
  if (deferred_timer_) g_source_remove(deferred_timer_);
  views_.clear();
  if (web_context_) g_object_unref(web_context_);
  if (chrome_provider_) {
    gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(chrome_provider_));
    g_object_unref(chrome_provider_);
  }
}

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

std::string GtkHost::injected_script(const View& v) const {
  const json values = {{"label", v.label},
                       {"token", v.token},
                       {"write", {{"url", host::kWriteEndpoint}, {"token", host::kWriteTokenHeader}, {"rid", host::kWriteRidHeader}}},
                       {"os", {{"name", os_.name}, {"version", os_.version}, {"arch", os_.arch}, {"family", os_.family}}}};
  return "(() => {\n"
         "const V = " + to_json_text(values) + ";\n" + R"JS(
if (location.protocol !== 'swk:' || location.host !== 'app') return;
const stringify = JSON.stringify, parse = JSON.parse;
// Messages go through the channel's own script world (channel_bridge.hpp), paired by id.
const dispatch = dispatchEvent.bind(window), CallEvent = CustomEvent;
const calls = new Map();
let nextCall = 1;
addEventListener('swk:reply', (event) => {
  const detail = event.detail;
  if (typeof detail !== 'string') return;
  const colon = detail.indexOf(':');
  const id = Number(detail.slice(0, colon));
  const call = calls.get(id);
  if (!call) return;
  calls.delete(id);
  if (detail[colon + 1] === 'o') call.resolve(detail.slice(colon + 2));
  else call.reject(detail.slice(colon + 2));
});
const post = (text) => new Promise((resolve, reject) => {
  const id = nextCall++;
  calls.set(id, { resolve, reject });
  dispatch(new CallEvent('swk:call', { detail: id + ':' + text }));
});
const handlers = new Map();
let next = 1;
const answered = (reply) => {
  const r = parse(reply);
  if ('err' in r) throw r.err;
  return r.ok === undefined ? null : r.ok;
};
const failed = (e) => { throw String(e && e.message !== undefined ? e.message : e); };
// File bytes cross as a request's body to the page scheme, not as base64 text inside a message.
const send = fetch.bind(window), Bytes = Uint8Array, textOf = (response) => response.text();
const write = (args) => send(V.write.url, {
  method: 'POST', cache: 'no-store', body: args.data,
  headers: { [V.write.token]: V.token, [V.write.rid]: String(args.rid) },
}).then(textOf).then(answered, failed);
const invoke = (command, args) => {
  if (typeof command !== 'string') return Promise.reject('command must be a text');
  if (command === 'plugin:fs|write' && args && args.data instanceof Bytes) return write(args);
  let text;
  // The token leads: the host checks it before it reads anything else of a message.
  try { text = stringify({ token: V.token, cmd: command, args: args === undefined ? {} : args }); }
  catch (e) { return Promise.reject(String(e && e.message !== undefined ? e.message : e)); }
  return post(text).then(answered, failed);
};
const listen = async (event, fn) => {
  if (typeof fn !== 'function') throw 'handler must be a function';
  const id = next++;
  let byId = handlers.get(event);
  if (!byId) handlers.set(event, (byId = new Map()));
  byId.set(id, fn);
  try { await invoke('plugin:event|listen', { event, handler: id }); }
  catch (e) { byId.delete(id); throw e; }
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    byId.delete(id);
    invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
  };
};
const deliver = (message) => {
  const byId = handlers.get(message.event);
  if (!byId) return;
  for (const fn of [...byId.values()]) {
    try { fn({ event: message.event, payload: message.payload, source: message.source }); }
    catch (e) { console.error(e); }
  }
};
// A new size reaches the page a moment after the host gives it to the view: a resize event waits
// for the page to have that size (a second at most), so that its listeners measure the new size.
// A newer resize replaces one still waiting.
let resizing = null;
const resized = (message, width, height) => {
  if (resizing) resizing.drop();
  const fits = () => innerWidth === width && innerHeight === height;
  if (fits()) return deliver(message);
  const check = () => { if (fits()) done(); };
  const drop = () => { clearTimeout(timer); removeEventListener('resize', check); if (resizing === waiting) resizing = null; };
  const done = () => { drop(); deliver(message); };
  const timer = setTimeout(done, 1000);
  const waiting = { drop };
  resizing = waiting;
  addEventListener('resize', check);
};
const host = { label: V.label, os: Object.freeze(V.os), invoke, listen };
// Tells the host that this page has loaded (windows waiting for it may start their own loads).
addEventListener('load', () => { post(stringify({ token: V.token, loaded: true })).catch(() => {}); }, { once: true });
Object.defineProperty(host, '__emit', { value: deliver, enumerable: false });
Object.defineProperty(host, '__resized', { value: resized, enumerable: false });
Object.freeze(host);
Object.defineProperty(window, '__SWK_HOST__', { value: host, writable: false, enumerable: false, configurable: false });
})();
)JS";
}

std::optional<GtkHost::Sender> GtkHost::sender_of(WebKitWebView* web) const {
  for (const auto& [label, v] : views_) {
    if (v->destroyed || v->web != web) continue;
    const char* uri = webkit_web_view_get_uri(v->web);
    return Sender{v->label, v->token, host::origin_of(uri ? uri : "")};
  }
  return std::nullopt;
}

std::vector<std::string> GtkHost::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, v] : views_)
    if (!v->destroyed) labels.push_back(label);
  return labels;
}

GtkHost::View& GtkHost::view(std::string_view label) const {
  auto it = views_.find(label);
  if (it == views_.end() || it->second->destroyed) throw CommandError("window " + std::string(label) + " not found");
  return *it->second;
}

void GtkHost::create_window(const host::WindowOptions& o) {
  if (!valid_label(o.label)) throw CommandError("invalid window label `" + o.label + "`");
  if (has_window(o.label)) throw CommandError("a window with label `" + o.label + "` already exists");
  if (o.url.find("://") != std::string::npos || o.url.starts_with("//"))
    throw CommandError("window url must be a path of the application: " + o.url);
  views_.erase(o.label);  // a destroyed window of the same label that is still being torn down

  auto owned = std::make_unique<View>();
  View* v = owned.get();
  v->host = this;
  v->label = o.label;
  v->token = random_token();
  v->always_on_top = o.always_on_top;

  v->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(v->window, o.title.c_str());
  gtk_window_set_resizable(v->window, o.resizable);
  gtk_window_set_decorated(v->window, o.decorations);
  gtk_window_set_keep_above(v->window, o.always_on_top);
  gtk_window_set_skip_taskbar_hint(v->window, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(v->window, o.skip_taskbar);

  v->content = webkit_user_content_manager_new();
  const std::string script = injected_script(*v);
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(v->content, user_script);
  webkit_user_script_unref(user_script);
  const std::string bridge_script = channel_bridge_script();
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kChannelWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(v->content, bridge);
  webkit_user_script_unref(bridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(v->content, "swk", kChannelWorld);
  g_signal_connect(v->content, "script-message-with-reply-received::swk", G_CALLBACK(on_script_message), v);

  // Every window's page runs in one web process: a view related to a live one shares its process
  // (and the context), which saves a process's memory and lets later windows skip its start.
  WebKitWebView* related = nullptr;
  for (const auto& [label, other] : views_)
    if (!other->destroyed && other->web) {
      related = other->web;
      break;
    }
  WebKitWebsitePolicies* policies = new_media_policies();
  v->web = WEBKIT_WEB_VIEW(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                                  v->content, "website-policies", policies, nullptr)
                                   : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                                  "user-content-manager", v->content, "website-policies", policies,
                                                  nullptr));
  g_object_unref(policies);
  g_object_unref(v->content);  // the view holds it now
  if (view_hook_) view_hook_(v->web);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(v->web), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(v->window), box);
  gtk_widget_show(GTK_WIDGET(v->web));
  gtk_widget_show(box);
  menus_.attach(o.label, v->window, GTK_BOX(box), v->web);
  // Sizes are the page's: the window holds the menu bar above them.
  const int bar = menus_.height(o.label);
  const auto [width, height] = fitted_size(o.width, o.height + bar);
  gtk_window_set_default_size(v->window, width, height);
  if (o.min_width > 0 || o.min_height > 0) {
    GdkGeometry geometry{};
    const auto [min_width, min_height] = fitted_size(o.min_width, o.min_height + bar);
    geometry.min_width = o.min_width > 0 ? min_width : 0;
    geometry.min_height = o.min_height > 0 ? min_height : 0;
    gtk_window_set_geometry_hints(v->window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  // The page has the keyboard from the start (page keys scroll it without a click first), and
  // gets it back when the window does.
  gtk_widget_grab_focus(GTK_WIDGET(v->web));

  g_signal_connect(v->window, "delete-event", G_CALLBACK(on_delete), v);
  g_signal_connect(v->window, "destroy", G_CALLBACK(on_destroy), v);
  g_signal_connect(v->window, "focus-in-event", G_CALLBACK(on_focus_in), v);
  g_signal_connect(v->window, "focus-out-event", G_CALLBACK(on_focus_out), v);
  g_signal_connect(v->window, "configure-event", G_CALLBACK(on_configure), v);
  g_signal_connect(v->web, "load-changed", G_CALLBACK(on_load_changed), v);
  g_signal_connect(v->web, "size-allocate", G_CALLBACK(on_view_allocated), v);

  views_.emplace(o.label, std::move(owned));
  keep_page_alive(*this, o.label);
  if (on_window_created) on_window_created(o.label);
  registry_.run_window_ready(*this, o.label);

  std::string path = o.url;
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  const std::string uri = "swk://app/" + path;
  if (!o.visible && first_view_ && !first_view_->destroyed && !first_load_done_) {
    // A hidden window is nothing the user waits for: its web process and page would only compete
    // for the processors with the page of the first window, so its load starts once that page
    // reports its load event, or after kDeferredLoadLimitMs at the latest (a page that fails or
    // hangs). The engine's own "finished" comes too early for this: before the page's scripts.
    v->deferred_uri = uri;
    if (!deferred_timer_) release_deferred_loads_in(kDeferredLoadLimitMs);
    // Shown before its time (the tray clicked early), the window loads at once.
    g_signal_connect(v->window, "show", G_CALLBACK(+[](GtkWidget*, gpointer data) {
      auto* view = static_cast<View*>(data);
      if (!view->deferred_uri.empty()) view->host->release_deferred_loads();
    }), v);
    if (trace_enabled()) trace_mark("load deferred " + o.label);
  } else {
    if (!first_view_ && o.visible) first_view_ = v;
    webkit_web_view_load_uri(v->web, uri.c_str());
    if (trace_enabled()) trace_mark("load asked " + o.label);
  }
  if (!o.visible) return;
  v->reveal_focus = o.focus;
  if (related) {
    v->reveal_timer = g_timeout_add(kRevealLimitMs, +[](gpointer data) -> gboolean {
      auto* view = static_cast<View*>(data);
      view->reveal_timer = 0;
      show_now(*view);
      return G_SOURCE_REMOVE;
    }, v);
    return;
  }
  show_now(*v);
}

void GtkHost::show_now(View& v) {
  if (v.reveal_focus) {
    gtk_window_present(v.window);
    return;
  }
  gtk_window_set_focus_on_map(v.window, FALSE);
  gtk_widget_show(GTK_WIDGET(v.window));
}

bool GtkHost::settle_reveal(View& v) {
  if (!v.reveal_timer) return false;
  g_source_remove(v.reveal_timer);
  v.reveal_timer = 0;
  return true;
}

bool GtkHost::shown(const View& v) { return v.reveal_timer || gtk_widget_get_visible(GTK_WIDGET(v.window)); }

void GtkHost::show_window(std::string_view label) {
  View& v = view(label);
  settle_reveal(v);
  gtk_widget_show(GTK_WIDGET(v.window));
}
void GtkHost::hide_window(std::string_view label) {
  View& v = view(label);
  settle_reveal(v);
  remember_geometry(v);
  gtk_widget_hide(GTK_WIDGET(v.window));
}
void GtkHost::focus_window(std::string_view label) {
  View& v = view(label);
  settle_reveal(v);
  gtk_window_present(v.window);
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

bool GtkHost::listens(std::string_view label, std::string_view event) const {
  auto it = views_.find(label);
  return it != views_.end() && !it->second->destroyed && it->second->listens(event);
}

void GtkHost::exit(int code) {
  if (exiting_) return;
  exiting_ = true;
  exit_code_ = code;
  // Leaves the loop after the current call has been answered.
  g_idle_add_full(G_PRIORITY_LOW, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; },
                  nullptr, nullptr);
}

void GtkHost::dispatch(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

int GtkHost::run() {
  if (!exiting_) gtk_main();
  // The windows still exist: the plugins record them one last time.
  registry_.run_exit(*this);
  return exit_code_;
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

void GtkHost::request_close(View& v) {
  host::WindowEvent event{host::WindowEventKind::CloseRequested};
  registry_.run_window_event(*this, v.label, event);
  if (event.close_prevented) return;
  // A page that listens to close requests decides itself (and destroys the window when it agrees).
  if (v.listens("host://close-requested")) {
    emit_to_view(v, "host://close-requested", nullptr, std::nullopt);
    return;
  }
  gtk_widget_destroy(GTK_WIDGET(v.window));
}

gboolean GtkHost::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* v = static_cast<View*>(data);
  v->host->request_close(*v);
  return TRUE;  // request_close destroys the window itself when the close goes on
}

void GtkHost::on_destroy(GtkWidget*, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (v->destroyed) return;
  v->destroyed = true;
  settle_reveal(*v);
  GtkHost* self = v->host;
  self->menus_.detach(v->label);
  g_signal_handlers_disconnect_by_data(v->content, v);
  g_signal_handlers_disconnect_by_data(v->web, v);
  if (v == self->first_view_) {
    self->release_deferred_loads();
    self->first_view_ = nullptr;
  }
  host::WindowEvent event{host::WindowEventKind::Destroyed};
  self->registry_.run_window_event(*self, v->label, event);
  self->emit(std::nullopt, "host://destroyed", v->label, std::nullopt);
  const std::string label = v->label;
  self->dispatch([self, label, v] {
    auto it = self->views_.find(label);
    if (it != self->views_.end() && it->second.get() == v) self->views_.erase(it);
  });
}

gboolean GtkHost::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* v = static_cast<View*>(data);
  host::WindowEvent event{host::WindowEventKind::Focused};
  v->host->registry_.run_window_event(*v->host, v->label, event);
  v->host->emit_to_view(*v, "host://focus", nullptr, std::nullopt);
  return FALSE;
}

gboolean GtkHost::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* v = static_cast<View*>(data);
  host::WindowEvent event{host::WindowEventKind::Blurred};
  v->host->registry_.run_window_event(*v->host, v->label, event);
  v->host->emit_to_view(*v, "host://blur", nullptr, std::nullopt);
  return FALSE;
}

gboolean GtkHost::on_configure(GtkWidget* widget, GdkEventConfigure* e, gpointer data) {
  auto* v = static_cast<View*>(data);
  v->host->remember_geometry(*v);
  const int scale = gtk_widget_get_scale_factor(widget);
  if (e->x != v->x || e->y != v->y) {
    v->x = e->x;
    v->y = e->y;
    host::WindowEvent event{host::WindowEventKind::Moved};
    v->host->registry_.run_window_event(*v->host, v->label, event);
    v->host->emit_to_view(*v, "host://moved", {{"x", e->x * scale}, {"y", e->y * scale}}, std::nullopt);
  }
  return FALSE;
}

// Resizes are reported once the page's view has its new size (the window's configure event comes
// before the view is laid out), with the view's size: what the page lays itself out by.
void GtkHost::on_view_allocated(GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (allocation->width == v->width && allocation->height == v->height) return;
  v->width = allocation->width;
  v->height = allocation->height;
  host::WindowEvent event{host::WindowEventKind::Resized};
  v->host->registry_.run_window_event(*v->host, v->label, event);
  if (!v->listens("host://resized")) return;
  const int scale = gtk_widget_get_scale_factor(widget);
  const json message = {{"event", "host://resized"},
                        {"payload", {{"width", allocation->width * scale}, {"height", allocation->height * scale}}},
                        {"source", nullptr}};
  const std::string script = "window.__SWK_HOST__ && window.__SWK_HOST__.__resized(" + to_json_text(message) + ", " +
                             std::to_string(allocation->width) + ", " + std::to_string(allocation->height) + ");";
  webkit_web_view_evaluate_javascript(v->web, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkHost::release_deferred_loads_in(guint ms) {
  if (deferred_timer_) g_source_remove(deferred_timer_);
  deferred_timer_ = g_timeout_add(ms, [](gpointer p) -> gboolean {
    auto* self = static_cast<GtkHost*>(p);
    self->deferred_timer_ = 0;
    self->release_deferred_loads();
    return G_SOURCE_REMOVE;
  }, this);
}

void GtkHost::release_deferred_loads() {
  first_load_done_ = true;
  if (deferred_timer_) {
    g_source_remove(deferred_timer_);
    deferred_timer_ = 0;
  }
  for (auto& [label, v] : views_) {
    if (v->destroyed || v->deferred_uri.empty()) continue;
    const std::string uri = std::move(v->deferred_uri);
    v->deferred_uri.clear();
    webkit_web_view_load_uri(v->web, uri.c_str());
    if (trace_enabled()) trace_mark("load asked " + label);
  }
}

void GtkHost::on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer data) {
  auto* v = static_cast<View*>(data);
  if (trace_enabled()) {
    static const char* names[] = {"started", "redirected", "committed", "finished"};
    trace_mark("load " + v->label + " " + names[load_event]);
  }
  // A new document starts without listeners. Until it commits, the old one lives on (and keeps
  // them when the load is refused or fails).
  if (load_event == WEBKIT_LOAD_COMMITTED) static_cast<View*>(data)->listeners.clear();
}

std::string GtkHost::current_theme() const {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &name, nullptr);
  const bool dark_name = name && g_str_has_suffix(name, "-dark");
  g_free(name);
  return dark || dark_name ? "dark" : "light";
}

void GtkHost::on_theme_changed(GtkSettings*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkHost*>(data);
  const std::string theme = self->current_theme();
  if (theme == self->last_theme_) return;
  self->last_theme_ = theme;
  for (auto& [label, v] : self->views_) {
    if (v->destroyed) continue;
    host::WindowEvent event{host::WindowEventKind::ThemeChanged};
    self->registry_.run_window_event(*self, label, event);
  }
  self->emit(std::nullopt, "host://theme-changed", theme, std::nullopt);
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

namespace {

int floor_div(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

desktop::Rect physical(const GdkRectangle& r, int scale) {
  return {desktop::clamp_to_i32(int64_t{r.x} * scale), desktop::clamp_to_i32(int64_t{r.y} * scale),
          static_cast<uint32_t>(std::max(0, r.width)) * static_cast<uint32_t>(scale),
          static_cast<uint32_t>(std::max(0, r.height)) * static_cast<uint32_t>(scale)};
}

desktop::Monitor monitor_of(GdkMonitor* m) {
  desktop::Monitor out;
  const char* model = gdk_monitor_get_model(m);
  out.name = model ? model : "";
  const int scale = std::max(1, gdk_monitor_get_scale_factor(m));
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  out.bounds = physical(r, scale);
  gdk_monitor_get_workarea(m, &r);
  out.work_area = physical(r, scale);
  out.scale_factor = scale;
  return out;
}

int scale_of(GtkWindow* w) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w))); }

std::pair<double, double> dimension_arg(const json& args, const char* a, const char* b, int scale, bool positive,
                                        const char* command) {
  return desktop::logical_pair(args.value("value", json()), a, b, scale, positive, command);
}

}  // namespace

GtkWindow* GtkHost::native_window(std::string_view label) const { return view(label).window; }

void GtkHost::remember_geometry(View& v) {
  if (v.destroyed || !gtk_widget_get_mapped(GTK_WIDGET(v.window))) return;
  GdkRectangle r;
  gtk_window_get_position(v.window, &r.x, &r.y);
  gtk_window_get_size(v.window, &r.width, &r.height);
  v.last_on_screen = r;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(v.window))) v.last_state = gdk_window_get_state(gdk);
  constexpr int kNotNormal = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED;
  if (!(v.last_state & kNotNormal)) v.last_normal = r;
}

std::optional<desktop::WindowSnapshot> GtkHost::window_snapshot(std::string_view label) {
  View& v = view(label);
  GtkWidget* widget = GTK_WIDGET(v.window);
  remember_geometry(v);
  if (!v.last_on_screen) return std::nullopt;
  const int scale = scale_of(v.window);
  // A hidden window is recorded as it was last seen.
  const GdkWindowState state = v.last_state;
  const int bar = menus_.height(v.label);
  GdkRectangle inner = *v.last_on_screen;
  inner.height = std::max(0, inner.height - bar);
  const desktop::Rect r = physical(inner, scale);
  std::optional<desktop::Size> normal_size;
  std::optional<desktop::Point> normal_position;
  if (v.last_normal) {
    GdkRectangle before = *v.last_normal;
    before.height = std::max(0, before.height - bar);
    const desktop::Rect n = physical(before, scale);
    normal_size = desktop::Size{n.width, n.height};
    normal_position = desktop::Point{n.x, n.y};
  }
  return desktop::WindowSnapshot{.label = v.label,
                                 .inner_size = {r.width, r.height},
                                 .outer_position = {r.x, r.y},
                                 .maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0,
                                 .minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0,
                                 .visible = gtk_widget_get_visible(widget) != FALSE,
                                 .decorated = gtk_window_get_decorated(v.window) != FALSE,
                                 .fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0,
                                 .normal_size = normal_size,
                                 .normal_position = normal_position};
}

void GtkHost::restore_window(std::string_view label, const desktop::RestorePlan& plan) {
  View& v = view(label);
  const int scale = scale_of(v.window);
  if (plan.decorated) gtk_window_set_decorated(v.window, *plan.decorated);
  if (plan.inner_size)
    set_logical_size(label, plan.inner_size->width / static_cast<double>(scale),
                     plan.inner_size->height / static_cast<double>(scale));
  if (plan.outer_position)
    gtk_window_move(v.window, floor_div(plan.outer_position->x, scale), floor_div(plan.outer_position->y, scale));
  if (plan.maximized.value_or(false)) gtk_window_maximize(v.window);
  if (plan.fullscreen.value_or(false)) gtk_window_fullscreen(v.window);
}

std::vector<desktop::Monitor> GtkHost::monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) throw CommandError("no display");
  std::vector<desktop::Monitor> out;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (GdkMonitor* m = gdk_display_get_monitor(display, i)) out.push_back(monitor_of(m));
  return out;
}

std::optional<desktop::Monitor> GtkHost::current_monitor(std::string_view label) {
  View& v = view(label);
  GdkDisplay* display = gdk_display_get_default();
  if (!display) throw CommandError("no display");
  GdkMonitor* m = nullptr;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(v.window))) {
    m = gdk_display_get_monitor_at_window(display, gdk);
  } else {
    // Not realized yet: the monitor at the position the window will open at.
    int x = 0, y = 0;
    gtk_window_get_position(v.window, &x, &y);
    m = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (!m) return std::nullopt;
  return monitor_of(m);
}

desktop::Size GtkHost::outer_size(std::string_view label) {
  View& v = view(label);
  const int scale = scale_of(v.window);
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(v.window));
  GdkRectangle r{};
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(v.window))) {
    gdk_window_get_frame_extents(gdk, &r);
  } else {
    gtk_window_get_size(v.window, &r.width, &r.height);
  }
  const desktop::Rect p = physical(r, scale);
  return {p.width, p.height};
}

void GtkHost::move_window(std::string_view label, desktop::Point p) {
  View& v = view(label);
  const int scale = scale_of(v.window);
  gtk_window_move(v.window, floor_div(p.x, scale), floor_div(p.y, scale));
}

std::pair<int, int> GtkHost::fitted_size(double width, double height) {
  std::optional<std::pair<int, int>> display;
  try {
    display = desktop::display_extent(monitors());
  } catch (const std::exception&) {
  }
  return desktop::fitted_window_size(width, height, display);
}

void GtkHost::set_logical_size(std::string_view label, double width, double height) {
  View& v = view(label);
  // The size is the page's; the window holds the menu bar above it, and the whole fits the display.
  const auto [w, h] = fitted_size(width, height + menus_.height(label));
  gtk_window_resize(v.window, w, h);
}

bool GtkHost::is_visible(std::string_view label) { return shown(view(label)); }

std::optional<desktop::WindowTheme> GtkHost::window_theme(std::string_view label) {
  view(label);  // a window that is gone has no theme
  return current_theme() == "dark" ? desktop::WindowTheme::dark : desktop::WindowTheme::light;
}

std::optional<desktop::IconRect> GtkHost::tray_icon_rect(std::string_view id) { return trays_.rect(id); }

WebKitWebView* GtkHost::web_view(std::string_view label) const { return view(label).web; }

void GtkHost::apply_window_chrome(std::string_view label, bool dark) {
  View& v = view(label);
  // The desktop draws the frame: it is told which variant of its theme the window wants.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(v.window)); gdk && GDK_IS_X11_WINDOW(gdk))
    gdk_x11_window_set_theme_variant(gdk, dark ? const_cast<char*>("dark") : nullptr);
  const std::string css = desktop::chrome_css(desktop::chrome_is_dark());
  gtk_css_provider_load_from_data(chrome_provider_, css.c_str(), static_cast<gssize>(css.size()), nullptr);
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(v.window));
  gtk_style_context_remove_class(style, desktop::chrome_window_class(!dark));
  gtk_style_context_add_class(style, desktop::chrome_window_class(dark));
}

host::CommandTable GtkHost::window_commands() {
  host::CommandTable t;
  auto op = [this](std::function<json(View&, const json&)> body) {
    return host::Command{false, [this, body](const host::CallContext& call, const json& args) {
                           return body(view(desktop::window_target(args, call.window)), args);
                         }};
  };
  auto gdk_state = [](View& v) {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(v.window));
    return w ? gdk_window_get_state(w) : GdkWindowState(0);
  };
  t["show"] = op([this](View& v, const json&) -> json { show_window(v.label); return nullptr; });
  t["hide"] = op([this](View& v, const json&) -> json { hide_window(v.label); return nullptr; });
  t["set_focus"] = op([this](View& v, const json&) -> json { focus_window(v.label); return nullptr; });
  t["close"] = op([this](View& v, const json&) -> json { request_close(v); return nullptr; });
  t["destroy"] = op([](View& v, const json&) -> json { gtk_widget_destroy(GTK_WIDGET(v.window)); return nullptr; });
  t["is_visible"] = op([](View& v, const json&) -> json { return shown(v); });
  t["is_focused"] = op([](View& v, const json&) -> json { return bool(gtk_window_is_active(v.window)); });
  t["is_minimized"] = op([gdk_state](View& v, const json&) -> json { return bool(gdk_state(v) & GDK_WINDOW_STATE_ICONIFIED); });
  t["is_maximized"] = op([gdk_state](View& v, const json&) -> json { return bool(gdk_state(v) & GDK_WINDOW_STATE_MAXIMIZED); });
  t["is_fullscreen"] = op([gdk_state](View& v, const json&) -> json { return bool(gdk_state(v) & GDK_WINDOW_STATE_FULLSCREEN); });
  t["is_resizable"] = op([](View& v, const json&) -> json { return bool(gtk_window_get_resizable(v.window)); });
  t["is_decorated"] = op([](View& v, const json&) -> json { return bool(gtk_window_get_decorated(v.window)); });
  t["is_always_on_top"] = op([](View& v, const json&) -> json { return v.always_on_top; });
  t["minimize"] = op([](View& v, const json&) -> json { gtk_window_iconify(v.window); return nullptr; });
  t["unminimize"] = op([](View& v, const json&) -> json { gtk_window_deiconify(v.window); return nullptr; });
  t["unmaximize"] = op([](View& v, const json&) -> json { gtk_window_unmaximize(v.window); return nullptr; });
  t["toggle_maximize"] = op([gdk_state](View& v, const json&) -> json {
    if (gdk_state(v) & GDK_WINDOW_STATE_MAXIMIZED) gtk_window_unmaximize(v.window); else gtk_window_maximize(v.window);
    return nullptr;
  });
  t["internal_toggle_maximize"] = t["toggle_maximize"];
  t["title"] = op([](View& v, const json&) -> json { const char* s = gtk_window_get_title(v.window); return s ? s : ""; });
  t["set_title"] = op([this](View& v, const json& args) -> json {
    gtk_window_set_title(v.window, args.at("value").get<std::string>().c_str());
    // Window lists (the application menu's) show titles.
    emit("main", "host://title-changed", v.label, std::nullopt);
    return nullptr;
  });
  t["scale_factor"] = op([](View& v, const json&) -> json { return gtk_widget_get_scale_factor(GTK_WIDGET(v.window)); });
  t["inner_size"] = op([this](View& v, const json&) -> json {
    const int s = gtk_widget_get_scale_factor(GTK_WIDGET(v.window));
    // The page's size, below the menu bar: the size that set_size sets and that is kept. Before the
    // window has been laid out, the size it asks for.
    int w = 0, h = 0;
    if (gtk_widget_get_realized(GTK_WIDGET(v.web))) {
      w = gtk_widget_get_allocated_width(GTK_WIDGET(v.web));
      h = gtk_widget_get_allocated_height(GTK_WIDGET(v.web));
    } else {
      gtk_window_get_size(v.window, &w, &h);
      h = std::max(0, h - menus_.height(v.label));
    }
    return {{"width", w * s}, {"height", h * s}};
  });
  t["outer_size"] = op([this](View& v, const json&) -> json {
    // The frame the desktop draws around the window included, as outer_position places it.
    const desktop::Size size = outer_size(v.label);
    return {{"width", size.width}, {"height", size.height}};
  });
  t["outer_position"] = op([](View& v, const json&) -> json {
    const int s = gtk_widget_get_scale_factor(GTK_WIDGET(v.window));
    int x = 0, y = 0;
    gtk_window_get_position(v.window, &x, &y);
    return {{"x", x * s}, {"y", y * s}};
  });
  t["inner_position"] = t["outer_position"];
  t["set_size"] = op([this](View& v, const json& args) -> json {
    const auto [w, h] = dimension_arg(args, "width", "height", scale_of(v.window), true, "set_size");
    set_logical_size(v.label, w, h);
    return nullptr;
  });
  t["set_position"] = op([](View& v, const json& args) -> json {
    const auto [x, y] = dimension_arg(args, "x", "y", scale_of(v.window), false, "set_position");
    gtk_window_move(v.window, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    return nullptr;
  });
  t["theme"] = op([this](View&, const json&) -> json { return current_theme(); });
  t["get_all_windows"] = {false, [this](const host::CallContext&, const json&) -> json { return window_labels(); }};
  return t;
}

host::CommandTable GtkHost::webview_commands() {
  host::CommandTable t;
  t["create_webview_window"] = {false, [this](const host::CallContext& call, const json& args) -> json {
    const json& o = args.at("options");
    host::WindowOptions w;
    w.label = o.at("label").get<std::string>();
    w.url = o.value("url", std::string("index.html"));
    w.title = o.value("title", context_.config.product_name);
    w.width = o.value("width", 800);
    w.height = o.value("height", 600);
    w.min_width = o.value("minWidth", 0);
    w.min_height = o.value("minHeight", 0);
    w.resizable = o.value("resizable", true);
    w.decorations = o.value("decorations", true);
    w.visible = o.value("visible", true);
    w.focus = o.value("focus", true);
    w.always_on_top = o.value("alwaysOnTop", false);
    w.skip_taskbar = o.value("skipTaskbar", false);
    try {
      create_window(w);
    } catch (const std::exception& e) {
      if (call.window) emit(*call.window, "host://window-create-failed", {{"label", w.label}, {"error", e.what()}}, std::nullopt);
      throw;
    }
    report_start_failures(*this, w.label);
    return nullptr;
  }};
  t["get_all_webviews"] = {false, [this](const host::CallContext&, const json&) -> json { return window_labels(); }};
  return t;
}

void GtkHost::register_framework_modules(host::PluginRegistry& registry) {
  host::CommandTable app = host::app_commands(context_.config);
  app["set_app_theme"] = {false, [this](const host::CallContext&, const json& args) -> json {
    const json theme = args.value("theme", json());
    const bool dark = theme.is_string() ? theme.get<std::string>() == "dark" : system_prefers_dark_;
    // Setting the property restyles every widget even when the value stays the same.
    GtkSettings* settings = gtk_settings_get_default();
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    if (bool(current) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    return nullptr;
  }};
  registry.add({.name = "app", .commands = std::move(app)});
  registry.add({.name = "event", .commands = host::event_commands()});
  host::CommandTable window = window_commands();
  window.merge(monitor_commands(*this));
  registry.add({.name = "window", .commands = std::move(window)});
  registry.add({.name = "webview", .commands = webview_commands()});
  host::CommandTable menu = menu_commands(*this);
  menu.merge(app_menu_commands(menus_));
  registry.add({.name = "menu", .commands = std::move(menu)});
  registry.add({.name = "tray", .commands = trays_.commands()});
  for (const char* name : {"image", "path", "resources"}) registry.add({.name = name});
}

}  // namespace swk::gtk
