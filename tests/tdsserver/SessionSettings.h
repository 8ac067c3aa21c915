#pragma once

#include <QtGlobal>

// What a client's SET statements change for the rest of its connection. The
// session keeps its settings and puts them in force (Scope) while it answers a
// batch; the SET statements of the batch change them, and the values it sends
// follow them.
namespace tds::settings {

// @@TEXTSIZE of a connection whose client never set it: 4 KB.
inline constexpr qint64 defaultTextSize = 4096;
inline constexpr qint64 largestTextSize = 2147483647;

struct Settings
{
    // Bytes of a text, ntext or (MAX) value sent at most; the rest is cut off.
    qint64 textSize = defaultTextSize;
};

class Scope
{
public:
    explicit Scope(Settings &settings);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    Settings *m_outer;
};

// The settings of this thread's scope; outside one, the defaults of a connection
// (a thread's own copy).
[[nodiscard]] Settings &current();

// SET TEXTSIZE n: 0 restores the default, a negative n means the largest size.
void setTextSize(qint64 bytes);

} // namespace tds::settings
