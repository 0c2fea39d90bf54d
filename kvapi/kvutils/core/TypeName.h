// TypeName.h - type names as the system's logs spell them: "class JRPCClient", "struct Foo *".
//
// Class types get the prefix "class ", or "struct " when DeclaredAsStruct says so, unions
// "union " and enumerations "enum "; a pointer type is its pointee's name followed by " *".
// Logging classes pass typeNameOf(*this) as the context of their lines.
#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>

// Specialise as std::true_type for a class type declared with `struct`.
template <class T>
struct DeclaredAsStruct : std::false_type {};

// The demangled name of `info` preceded by `key` ("class ", "struct ", ... or "").
std::string typeNameFromInfo(const std::type_info& info, const char* key);

template <class T>
constexpr const char* typeNameKey() {
  if constexpr (std::is_class_v<T>) return DeclaredAsStruct<T>::value ? "struct " : "class ";
  if constexpr (std::is_union_v<T>) return "union ";
  if constexpr (std::is_enum_v<T>) return "enum ";
  return "";
}

template <class T>
std::string typeNameOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_pointer_v<U>)
    return typeNameOf<std::remove_pointer_t<U>>() + " *";
  else
    return typeNameFromInfo(typeid(U), typeNameKey<U>());
}

// The name of the run-time type of `object`. A dynamic type other than T is a class derived from
// T and is spelled "class ".
template <class T>
std::string typeNameOf(const T& object) {
  if constexpr (std::is_polymorphic_v<T>) {
    if (typeid(object) != typeid(T)) return typeNameFromInfo(typeid(object), "class ");
  }
  return typeNameOf<T>();
}
