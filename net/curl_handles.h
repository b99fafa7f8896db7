// Owners of libcurl handles (easy handles and header lists), the libcurl kinds of the handle family
// in common/handles.h. Any thread; one owner per handle.
#pragma once
#include <curl/curl.h>

#include "common/handles.h"

namespace net {

struct CurlEasyTraits {  // curl_easy_init
  using Type = CURL*;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) {
    curl_easy_cleanup(h);
    return true;
  }
};
struct CurlListTraits {  // curl_slist_append
  using Type = curl_slist*;
  static Type invalid() { return nullptr; }
  static bool valid(Type h) { return h != nullptr; }
  static bool close(Type h) {
    curl_slist_free_all(h);
    return true;
  }
};

using ScopedCurl = common::UniqueHandle<CurlEasyTraits>;
using ScopedCurlList = common::UniqueHandle<CurlListTraits>;

}  // namespace net
