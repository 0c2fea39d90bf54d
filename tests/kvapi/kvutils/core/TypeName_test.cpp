// Tests of the type names printed in logs.
#include "kvapi/kvutils/core/TypeName.h"

#include <gtest/gtest.h>

// At global scope, as the system's classes are.
class TypeNamePlain {};
struct TypeNameDeclared {};
class TypeNameBase {
 public:
  // Makes the class polymorphic; without a virtual member a base reference could not reveal the
  // derived object's type at run time.
  virtual ~TypeNameBase() = default;
};
class TypeNameDerived : public TypeNameBase {};
enum TypeNameColour { kTypeNameRed };
namespace kvtypename {
class Inner {};
}  // namespace kvtypename

// Has to come before the first use of the trait for this type, because a specialisation after
// implicit instantiation is ill-formed.
template <>
struct DeclaredAsStruct<TypeNameDeclared> : std::true_type {};

namespace {

TEST(TypeName, SpelledAsTheLogsPrintThem) {
  const TypeNameDerived derived;
  // Passing this reference gives the object's own type, "class TypeNameDerived", while passing its
  // address gives the pointer's declared type, "class TypeNameBase *".
  const TypeNameBase& base = derived;
  const TypeNameBase plainBase;
  const struct {
    std::string actual;
    const char* expected;
  } cases[] = {
      {typeNameOf<TypeNamePlain>(), "class TypeNamePlain"},
      {typeNameOf<TypeNameDeclared>(), "struct TypeNameDeclared"},
      {typeNameOf<const TypeNamePlain*>(), "class TypeNamePlain *"},
      {typeNameOf<void*>(), "void *"},
      {typeNameOf<int>(), "int"},
      {typeNameOf<TypeNameColour>(), "enum TypeNameColour"},
      {typeNameOf<kvtypename::Inner>(), "class kvtypename::Inner"},
      {typeNameOf(base), "class TypeNameDerived"},
      {typeNameOf(plainBase), "class TypeNameBase"},
      {typeNameOf(&base), "class TypeNameBase *"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual);
}

}  // namespace
