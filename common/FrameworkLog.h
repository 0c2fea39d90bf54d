// FrameworkLog.h - how the control framework writes its records: the dispatch call records, the
// result records and the event records.
//
// Every record is written at level 2 (ACTIVEX) with the source file "common\kv_atlcom_ext", the
// record's own line number, the context typeNameOf(object) and no traceable object (a control is
// none).
//
// Thread safety: any thread; typeNameOf holds one process-wide JMutex while it reads the name,
// and the log call serialises the records.
#pragma once

#include <string>

inline constexpr int kActiveXLevel = 2;
inline constexpr const char* kFrameworkSourceFile = "common\\kv_atlcom_ext";

// The printable run-time type name of an untyped object pointer: "void *".
std::string typeNameOf(const void* object);

// Writes `message` as a framework record reporting source line `line`.
void writeFrameworkRecord(int line, const std::string& message);
