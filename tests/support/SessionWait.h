#pragma once

class Session;

namespace TestSupport {

// Runs the event loop until session has nothing under way, or timeoutMs passed;
// true when nothing is. What the session's window does as a run ends (a box it
// shows, a dialog it closes) has happened by then.
[[nodiscard]] bool waitIdle(const Session &session, int timeoutMs = 30000);

} // namespace TestSupport
