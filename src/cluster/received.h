#pragma once
// What the node sends, after the telnet layer, turned into display text one
// chunk at a time, with the two prompts the client answers by itself.
//
// A chunk is whatever one read of the socket brought; TCP cuts the stream
// anywhere, so the state that spans chunks (a line end split between CR and
// LF, a prompt split in two) is kept here.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string_view>

namespace cluster {

// The paging prompt of the cluster software, answered with "C".
inline constexpr std::string_view kPagingPrompt = "<CR> Continue, <A> Abort";
// The login prompt, answered with the own call.
inline constexpr std::string_view kLoginPrompt = "Callsign : ";

struct ReceivedChunk {
    QString text;        // display text, line ends as '\n'
    bool paging = false; // the paging prompt arrived (its last character in this chunk)
    bool login = false;  // the login prompt arrived
};

// Removes bells: each BEL goes together with the one character after it (so
// the doubled bell of a spot goes in one step); a BEL at the end goes alone.
QString dropBells(const QString &text);

class ReceivedText {
public:
    // Text of one chunk: NUL bytes (telnet's CR NUL) are dropped, the rest
    // decoded from Windows-1251, bells removed, CR LF, CR and LF each made
    // one '\n'.
    ReceivedChunk feed(QByteArrayView bytes);
    // A new connection starts with no carried state.
    void reset();

private:
    QString tail_;        // end of the previous chunk, for prompts split in two
    bool lastCr_ = false; // the previous chunk ended in CR: an LF next is its pair
};

} // namespace cluster
