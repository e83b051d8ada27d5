// Records what the error system posts, so tests can check the code, text and line of each.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/QoUtError.h"

namespace pyxtest {

struct Post {
  QoErr code;
  std::string text;
  int line;
};

inline std::vector<Post>& Posts() {
  static std::vector<Post> posts;
  return posts;
}

inline int32_t RecordPost(QoErr code, const char* text, int line, QoWord) {
  Posts().push_back({code, text ? text : "", line});
  return 0;
}

// The first posts only (line >= 1), one per error; continuations name the file or object.
inline std::vector<Post> FirstPosts() {
  std::vector<Post> first;
  for (const auto& p : Posts())
    if (p.line >= 1) first.push_back(p);
  return first;
}

// True when some post contains `part`.
inline bool Posted(const std::string& part) {
  for (const auto& p : Posts())
    if (p.text.find(part) != std::string::npos) return true;
  return false;
}

// Sends every post to RecordPost and starts with an empty list; `reset` first clears the
// error system so no earlier output setting leaks in.
inline void CapturePosts(bool reset = true) {
  if (reset) QoUtErrorResetForTest();
  Posts().clear();
  QoTErrorOutput out{nullptr, RecordPost, 0};
  QoErr err;
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &out, err);
}

// The user messages told while a MessageTap lives, in order.
inline std::vector<std::string>& Told() {
  static std::vector<std::string> told;
  return told;
}
inline int32_t RecordTold(int, int, int, QoErr, const char*, int, const char* text) {
  Told().push_back(text ? text : "");
  return 0;
}
// Records every user message into Told() (emptied first) and puts the earlier tap back.
class MessageTap {
 public:
  MessageTap() : was_(QoUtMsgSetTap({RecordTold})) { Told().clear(); }
  ~MessageTap() { QoUtMsgSetTap(was_); }
  MessageTap(const MessageTap&) = delete;
  MessageTap& operator=(const MessageTap&) = delete;

 private:
  QoTMsgTap was_;
};
// True when some message told begins with `start`.
inline bool ToldStarting(const std::string& start) {
  for (const auto& t : Told())
    if (t.rfind(start, 0) == 0) return true;
  return false;
}
// True when some message told contains `part`.
inline bool ToldSome(const std::string& part) {
  for (const auto& t : Told())
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// A fixture whose posts are recorded; derived fixtures call these first and add their own resets.
class PostsTest : public ::testing::Test {
 protected:
  void SetUp() override { CapturePosts(); }
  void TearDown() override { QoUtErrorResetForTest(); }
};

}  // namespace pyxtest
