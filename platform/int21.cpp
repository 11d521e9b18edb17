#include "platform/int21.h"

namespace vx {

void Int21::call(RegisterSet& regs, DataSegment& data) {
  if (shell_ && shell_->handle(regs, data)) return;
  // No other DOS function is reached through the register entry: files, processes and the clock are typed
  // services of the machine.
}

}  // namespace vx
