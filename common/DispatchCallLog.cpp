// DispatchCallLog.cpp - the call and result records of the logging dispatch.
#include "common/DispatchCallLog.h"

#include "common/AnsiText.h"
#include "common/DispatchCallText.h"
#include "common/FrameworkLog.h"
#include "common/ValueText.h"
#include "common/VariantTypeName.h"
#include "kvapi/kvutils/core/TextFormat.h"
#include "platform/com/typeinfo/classinfo.h"

namespace {

// The class type information of `control`, or null.
ITypeInfo* classTypeInfo(IUnknown* control) {
  if (control == nullptr) return nullptr;
  IProvideClassInfo* provider = nullptr;
  // A provider that reports success but leaves the pointer null is treated like a control without
  // class information.
  if (FAILED(control->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider))) ||
      provider == nullptr)
    return nullptr;
  ITypeInfo* info = nullptr;
  if (FAILED(provider->GetClassInfo(&info))) info = nullptr;
  // The type information holds a reference of its own, so the provider can go first; the caller
  // releases what is returned.
  provider->Release();
  return info;
}

}  // namespace

void logDispatchCall(const DispatchRecordFormat& format, const std::string& typeName, IUnknown* control,
                     DISPID dispIdMember, const DISPPARAMS* pDispParams) {
  ITypeInfo* const info = classTypeInfo(control);
  std::u16string argumentText;
  std::u16string memberText;
  dispatchCallText(dispIdMember, pDispParams, argumentText, memberText, info);
  // The names have been copied into the two texts by now, so the record no longer needs the type
  // information.
  if (info != nullptr) info->Release();
  std::string record;
  // The converted strings are temporaries that live until this statement ends, which keeps their
  // c_str() pointers valid while the record is formatted.
  formatString(record, format.callFormat, typeName.c_str(), ansiText(memberText).c_str(),
               ansiText(argumentText).c_str());
  writeFrameworkRecord(format.callLine, record);
}

void logDispatchResult(const DispatchRecordFormat& format, HRESULT hr, const VARIANT* pVarResult) {
  std::string record;
  if (pVarResult != nullptr) {
    // The precision pads the code to eight hexadecimal digits, so S_OK reads 0x00000000 and
    // E_NOTIMPL reads 0x80004001.
    formatString(record, "Result hr = 0x%.8X; pvarResult = '%s' (%s)", static_cast<unsigned>(hr),
                 ansiText(valueText(*pVarResult)).c_str(), variantTypeName(pVarResult->vt));
    writeFrameworkRecord(format.resultLine, record);
  } else {
    formatString(record, "Result hr = 0x%.8X; pvarResult = 'null'", static_cast<unsigned>(hr));
    writeFrameworkRecord(format.nullResultLine, record);
  }
}
