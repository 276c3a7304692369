#pragma once

// A text converted by glibc iconv in one call, as a reference for the program's own conversions,
// for text that iconv takes whole (a refusal fails the test).

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>

namespace zelvora {

inline std::string PlainIconv(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 4 + 8, '\0');
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t status = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  EXPECT_NE(status, static_cast<std::size_t>(-1));
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace zelvora
