#include "lib/gtk/navigation.hpp"

#include "lib/context/permissions.hpp"
#include "lib/desktop/navigation_policy.hpp"

namespace swk::gtk {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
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

// A refused or failed load of another origin leaves the page as it was, instead of the engine's
// error page (which would replace our page).
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError*, gpointer) {
  return desktop::keeps_document(uri ? uri : "", true, context::kAppOrigin) ? FALSE : TRUE;
}

}  // namespace

void attach_navigation_policy(WebKitWebView* view, const ExternalOpener* open) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<ExternalOpener*>(open));
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
}

}  // namespace swk::gtk
