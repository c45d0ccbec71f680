// The break key, the console's own way out from inside any prompt or
// output primitive: the one place that carries it out.

#include "console/console.hpp"
#include "console/console_state.hpp"
#include "console/editor/screen.hpp"
#include "console/terminal/terminal.hpp"

namespace mvgen {

using console_internal::breakWaiting;
using console_internal::console;
using console_internal::discardTypedAhead;

namespace console_internal {

bool breakWaiting() { return breakPending() || console().breakTyped; }

}  // namespace console_internal

bool breakArrived() { return breakWaiting(); }

void endOnBreak() {
    discardTypedAhead();
    // What the line still holds to send goes too, as with the terminal's own
    // interrupt: on a slow line "*Break*" then follows within the time of
    // its own bytes, not behind the rest of the screen.
    discardTerminalOutput();
    appendWrapped(console().screen, "*Break*", console().output);
    abortProgram(AbortCause::breakKey);
}

void honourPendingBreak() {
    if (breakWaiting()) endOnBreak();
}

}  // namespace mvgen
