#include "lib/gtk/navigation.hpp"

#include "lib/context/permissions.hpp"
#include "lib/desktop/navigation_policy.hpp"
#include "lib/gtk/channel_bridge.hpp"

namespace swk::gtk {
namespace {

bool is_own(const char* uri) { return uri && desktop::keeps_document(uri, true, context::kAppOrigin); }

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (desktop::keeps_document(uri ? uri : "",
                                webkit_response_policy_decision_is_main_frame_main_resource(response) != FALSE,
                                context::kAppOrigin))
      return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  desktop::NavigationRequest request{
      .uri = uri ? uri : "",
      .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
      .link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
      .mouse_button = webkit_navigation_action_get_mouse_button(action),
      .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
      .shift = (modifiers & GDK_SHIFT_MASK) != 0,
      .alt = (modifiers & GDK_MOD1_MASK) != 0,
      .meta = (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
  };
  switch (desktop::decide_navigation(request, context::kAppOrigin)) {
    case desktop::NavigationDecision::load:
      if (!is_own(request.uri.data()) && !desktop::is_network_scheme(request.uri)) {
        // No network answer will be judged here (about:blank, data:), and the engine does not
        // say whether the page or one of its frames navigates: with no frame in the page, it is
        // the page itself, which stays.
        g_object_ref(decision);
        webkit_web_view_evaluate_javascript(
            view, "window.length", -1, kChannelWorld, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              auto* held = static_cast<WebKitPolicyDecision*>(data);
              JSCValue* frames = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
              const bool framed = frames && jsc_value_is_number(frames) && jsc_value_to_int32(frames) > 0;
              if (frames) g_object_unref(frames);
              if (framed) webkit_policy_decision_use(held); else webkit_policy_decision_ignore(held);
              g_object_unref(held);
            },
            decision);
        return TRUE;
      }
      webkit_policy_decision_use(decision);
      return TRUE;
    case desktop::NavigationDecision::open_external:
      webkit_policy_decision_ignore(decision);
      (*static_cast<const ExternalOpener*>(data))(std::string(request.uri));
      return TRUE;
    case desktop::NavigationDecision::drop:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
  return FALSE;
}

// A refused or failed load leaves the page as it was: the engine's error page would replace it
// (a redirect to our own scheme fails this way).
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char*, GError*, gpointer) { return TRUE; }

constexpr const char* kLastOwnUri = "swk-last-own-uri";

// The address the page of ours showed last, also after moves within its document.
void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  if (is_own(uri)) g_object_set_data_full(G_OBJECT(view), kLastOwnUri, g_strdup(uri), g_free);
}

// A redirect to an address without a network answer (about:, data:) is refused by the engine
// after the page has already been replaced by an empty document; a page replaced this way is
// loaded again at its last address (what it keeps in storage survives).
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  if (event != WEBKIT_LOAD_COMMITTED || !uri || is_own(uri)) return;
  const char* last = last_own_uri(view);
  g_warning("a document of another origin replaced our page (%s); loading ours again", uri);
  webkit_web_view_load_uri(view, last ? last : "swk://app/");
}

}  // namespace

const char* last_own_uri(WebKitWebView* view) {
  return static_cast<const char*>(g_object_get_data(G_OBJECT(view), kLastOwnUri));
}

void attach_navigation_policy(WebKitWebView* view, const ExternalOpener* open) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<ExternalOpener*>(open));
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri_changed), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace swk::gtk
