// EventArguments.cpp - filling the reversed argument block and calling a sink.
#include "common/EventArguments.h"

// Keeps the arguments of one event beside a block of the same size, which invoke refills for each
// sink and the destructor clears. The variants are initialised here because clear() reads their
// type codes before anything is stored. Text pointers are kept as given, so they must stay valid
// through the last invoke.
EventArguments::EventArguments(std::initializer_list<EventArgument> arguments)
    : arguments(arguments), block(arguments.size()) {
  for (VARIANT& value : block) VariantInit(&value);
}

EventArguments::~EventArguments() { clear(); }

void EventArguments::clear() {
  for (VARIANT& value : block) VariantClear(&value);
}

HRESULT EventArguments::invoke(IDispatch* sink, DISPID dispid) {
  // Frees the previous sink's strings first, because the assignments below overwrite the fields
  // without releasing them.
  clear();
  const size_t count = arguments.size();
  for (size_t k = 0; k < count; ++k) {
    const EventArgument& argument = arguments[k];
    VARIANT& value = block[count - 1 - k];
    switch (argument.kind) {
      case EventArgument::Kind::Long:
        value.vt = VT_I4;
        value.lVal = argument.longValue;
        break;
      case EventArgument::Kind::Short:
        value.vt = VT_I2;
        value.iVal = argument.shortValue;
        break;
      case EventArgument::Kind::Text:
        // A null text is sent as an empty string, so a null result here means that the allocation
        // failed.
        value.bstrVal = SysAllocString(argument.text == nullptr ? u"" : argument.text);
        if (value.bstrVal != nullptr) {
          value.vt = VT_BSTR;
        } else {
          value.vt = VT_ERROR;
          value.scode = E_OUTOFMEMORY;
        }
        break;
    }
  }
  DISPPARAMS params = {block.empty() ? nullptr : block.data(), nullptr, static_cast<UINT>(count), 0};
  return sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}
