// platform::ui::WebKitLibraries: WPE WebKit and the libraries only it needs (libwpe, the
// shared-memory backend, libsoup, the Wayland server), opened on the first web page instead of
// linked: with their own dependencies they are some forty libraries, WebKit's alone the largest
// the process maps, whose loading every start would pay before the first window shows.
// Reproduced: each function the web view and the web engine call, found by name in those
//   libraries (their ABI versions are the sonames below, which the headers' API versions fix).
// Bad input: a library or a function that cannot be found makes load() answer false with one
//   line in the system log (once); a web page then cannot open (functions() ends the process with
//   that line, as a missing library once kept the process from starting).
// The two sources that call WebKit include WebKitCalls.h after every other header: it sends each
// of these calls, and those the headers' type macros make, through the table.
// Thread safety: load() is safe from any thread; the functions are set once and never change.
// Tests: tests/platform/web/WebViewTest.cpp
#pragma once

#include <wayland-server-core.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

// Every WebKit, libwpe, libsoup and Wayland server function the web classes call.
#define SNAPORA_WEBKIT_FUNCTIONS(X) \
    X(jsc_value_is_null) \
    X(jsc_value_is_undefined) \
    X(jsc_value_to_boolean) \
    X(jsc_value_to_string) \
    X(soup_cookie_free) \
    X(soup_cookie_new) \
    X(soup_cookie_set_http_only) \
    X(soup_cookie_set_secure) \
    X(soup_cookie_to_set_cookie_header) \
    X(soup_message_headers_foreach) \
    X(soup_message_headers_replace) \
    X(webkit_cookie_manager_add_cookie) \
    X(webkit_cookie_manager_add_cookie_finish) \
    X(webkit_cookie_manager_get_cookies) \
    X(webkit_cookie_manager_get_cookies_finish) \
    X(webkit_cookie_manager_get_type) \
    X(webkit_cookie_manager_set_accept_policy) \
    X(webkit_javascript_result_get_js_value) \
    X(webkit_javascript_result_unref) \
    X(webkit_navigation_action_get_navigation_type) \
    X(webkit_navigation_action_get_request) \
    X(webkit_navigation_policy_decision_get_navigation_action) \
    X(webkit_navigation_policy_decision_get_type) \
    X(webkit_network_error_quark) \
    X(webkit_policy_decision_ignore) \
    X(webkit_policy_decision_use) \
    X(webkit_policy_error_quark) \
    X(webkit_response_policy_decision_get_response) \
    X(webkit_response_policy_decision_get_type) \
    X(webkit_response_policy_decision_is_mime_type_supported) \
    X(webkit_script_dialog_close) \
    X(webkit_script_dialog_confirm_set_confirmed) \
    X(webkit_script_dialog_get_dialog_type) \
    X(webkit_script_dialog_get_message) \
    X(webkit_script_dialog_prompt_get_default_text) \
    X(webkit_script_dialog_prompt_set_text) \
    X(webkit_script_dialog_ref) \
    X(webkit_script_dialog_unref) \
    X(webkit_settings_set_enable_developer_extras) \
    X(webkit_settings_set_javascript_can_open_windows_automatically) \
    X(webkit_settings_set_user_agent_with_application_details) \
    X(webkit_uri_request_get_http_headers) \
    X(webkit_uri_request_get_http_method) \
    X(webkit_uri_request_get_uri) \
    X(webkit_uri_request_new) \
    X(webkit_uri_response_get_mime_type) \
    X(webkit_uri_response_get_status_code) \
    X(webkit_uri_response_get_uri) \
    X(webkit_web_context_allow_tls_certificate_for_host) \
    X(webkit_web_context_get_cookie_manager) \
    X(webkit_web_context_get_website_data_manager) \
    X(webkit_web_context_new_ephemeral) \
    X(webkit_web_context_set_cache_model) \
    X(webkit_web_view_backend_new) \
    X(webkit_web_view_can_go_back) \
    X(webkit_web_view_can_go_forward) \
    X(webkit_web_view_get_back_forward_list) \
    X(webkit_web_view_get_settings) \
    X(webkit_web_view_get_type) \
    X(webkit_web_view_get_uri) \
    X(webkit_web_view_go_back) \
    X(webkit_web_view_go_forward) \
    X(webkit_web_view_is_loading) \
    X(webkit_web_view_load_alternate_html) \
    X(webkit_web_view_load_html) \
    X(webkit_web_view_load_request) \
    X(webkit_web_view_load_uri) \
    X(webkit_web_view_reload) \
    X(webkit_web_view_run_javascript) \
    X(webkit_web_view_run_javascript_finish) \
    X(webkit_web_view_run_javascript_in_world) \
    X(webkit_web_view_run_javascript_in_world_finish) \
    X(webkit_web_view_stop_loading) \
    X(webkit_web_view_terminate_web_process) \
    X(webkit_website_data_manager_set_tls_errors_policy) \
    X(wl_shm_buffer_begin_access) \
    X(wl_shm_buffer_end_access) \
    X(wl_shm_buffer_get_data) \
    X(wl_shm_buffer_get_format) \
    X(wl_shm_buffer_get_height) \
    X(wl_shm_buffer_get_stride) \
    X(wl_shm_buffer_get_width) \
    X(wpe_fdo_initialize_shm) \
    X(wpe_fdo_shm_exported_buffer_get_shm_buffer) \
    X(wpe_loader_init) \
    X(wpe_unicode_to_key_code) \
    X(wpe_view_backend_add_activity_state) \
    X(wpe_view_backend_dispatch_keyboard_event) \
    X(wpe_view_backend_dispatch_set_device_scale_factor) \
    X(wpe_view_backend_dispatch_set_size) \
    X(wpe_view_backend_dispatch_touch_event) \
    X(wpe_view_backend_exportable_fdo_create) \
    X(wpe_view_backend_exportable_fdo_destroy) \
    X(wpe_view_backend_exportable_fdo_dispatch_frame_complete) \
    X(wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer) \
    X(wpe_view_backend_exportable_fdo_get_view_backend)

namespace platform::ui {

class WebKitLibraries {
public:
    // Opens the libraries once; false (one log line) when a library or a function is missing.
    static bool load();
    // True once load() has answered true: the libraries are mapped into the process.
    static bool loaded();
    // The functions; loads them on the first call, ending the process with a log line when
    // they cannot be found.
    static const WebKitLibraries& functions();

#define SNAPORA_WEBKIT_POINTER(name) decltype(&::name) name = nullptr;
    SNAPORA_WEBKIT_FUNCTIONS(SNAPORA_WEBKIT_POINTER)
#undef SNAPORA_WEBKIT_POINTER
};

}  // namespace platform::ui
