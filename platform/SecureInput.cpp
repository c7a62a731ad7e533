/*
 * Holds the one secure-input flag of the process, created on first use.
 */
#include "platform/SecureInput.h"

namespace platform {

SecureInputFlag& secureInput() {
  static SecureInputFlag flag;
  return flag;
}

}  // namespace platform
