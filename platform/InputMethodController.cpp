/*
 * Gives each of the three clause highlight styles its drawing attributes, with the style number as
 * decimal text that MarkedText::styles() can parse back; other numbers give an empty map.
 */
#include "platform/InputMethodController.h"

namespace platform {

TextAttributes InputMethodController::markForStyle(int style, TextRange range) const {
  (void)range;
  const char* underline = nullptr;
  switch (style) {
    case kRawTextStyle: underline = "dotted"; break;
    case kConvertedTextStyle: underline = "single"; break;
    case kSelectedConvertedTextStyle: underline = "thick"; break;
    default: return {};
  }
  return {{MarkedText::kStyleAttribute, std::to_string(style)}, {"underline", underline}};
}

}  // namespace platform
