#pragma once

#include <curl/curl.h>

namespace yb {

// The libcurl functions that the HTTP channel calls, from libcurl loaded at first use rather
// than with the program: a process starts without libcurl and the TLS, Kerberos and LDAP
// libraries it brings, which a call to the relay on this machine never uses.
struct TCurlApi {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// Loads libcurl (once, globally initialised) and answers its functions. Raises
// ETransportError when it cannot be loaded.
const TCurlApi& Curl();

// Starts loading libcurl on a helper thread, so that the first call finds it loaded; the
// global initialisation is left to the first call.
void PreloadCurl();

}  // namespace yb
