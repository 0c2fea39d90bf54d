// VideoCtl.h - the text interface that reads and sets the parameters of stream objects.
//
// A command names a class and a parameter: "<Class>.<param>?" asks for the value,
// "<Class>.<param>=<value>" sets it. Every stream class has VideoCtl as a virtual base, so an
// object has exactly one control, that of its most derived class. Each class answers only the
// commands for its own name and hands every other command to the class it derives from.
//
// Thread safety: control and parse keep no state of their own; a parameter is as safe to touch
// as the field behind it.
#pragma once

#include <cstdint>

// Results of VideoCtl::control and VideoCtl::parse.
inline constexpr int32_t kVideoCtlHandled = 0;   // control: done (parse: a get)
inline constexpr int32_t kVideoCtlSet = 1;       // parse: a set
inline constexpr int32_t kVideoCtlUnknown = -3;  // no class knows this class and parameter
inline constexpr int32_t kVideoCtlSyntax = -5;   // the command is not well formed

class VideoCtl {
 public:
  // Bytes of the work buffer of parse: the parameter name and the value with their terminators.
  static constexpr int32_t kWorkSize = 256;

  virtual ~VideoCtl() = default;

  // Handles the zero-terminated `command`; a get writes its value as text into `reply`, at most
  // `replyLength` bytes with the terminator. Returns kVideoCtlHandled, kVideoCtlUnknown or
  // kVideoCtlSyntax. A command that the first class cannot parse is not passed on.
  virtual int32_t control(const char* command, char* reply, int32_t replyLength) = 0;

  // Splits `command` for `className`. Returns kVideoCtlSet (`work` holds the parameter name,
  // `*value` points at the value text in `work`), kVideoCtlHandled for a get (`work` holds the
  // name, `*value` is null), kVideoCtlUnknown when the command is for another class, kVideoCtlSyntax
  // when the class is followed by anything but ".", the name by neither a final "?" nor "=", or
  // the name and value with the separating zero need more than 255 bytes.
  static int32_t parse(const char* command, const char* className, char* work, char** value);

 protected:
  // For a class without parameters: true when `command` is for another class, which the caller
  // then passes it to. Otherwise `*result` is the class's answer: kVideoCtlSyntax for a malformed
  // command, kVideoCtlUnknown for any parameter. `*result` is kVideoCtlUnknown when true is returned.
  static bool forAnotherClass(const char* command, const char* className, int32_t* result);
};
