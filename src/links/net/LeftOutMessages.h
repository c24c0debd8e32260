#pragma once
// Messages of a peer left out on one link, so that a peer sending them by the
// thousand fills no log: the first is logged with why, the others only
// counted, and the count is logged when the link ends.
#include <QString>
#include <utility>

namespace vt
{

class LeftOutMessages
{
public:
    // total holds "%1" for the count of the messages left out.
    LeftOutMessages(QString location, QString total)
        : location_(std::move(location)), total_(std::move(total))
    {
    }
    // One more left out; the first goes to the log with why.
    void note(const QString& why);
    // At the link's end: the count, when more than the first was left out.
    void flush();

private:
    QString location_, total_;
    int count_ = 0;
};

} // namespace vt
