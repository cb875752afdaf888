#pragma once

namespace krellix2d {

// Lets the calling thread (one that plays turns, reads a replay, saves or
// removes files) give way to the GUI thread when both want a processor, so
// that the window keeps answering on a busy machine. For the rest of the
// thread's life.
void yieldToTheWindow();

} // namespace krellix2d
