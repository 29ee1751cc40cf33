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

// The paging prompts of the cluster software, both answered with "C": the
// one wording is fixed, the other counts the lines still to come
// ("Press Enter to continue, A to abort (40 lines) >").
inline constexpr std::string_view kPagingPrompt = "<CR> Continue, <A> Abort";
inline constexpr std::string_view kPagingPromptCounted = "Press Enter to continue, A to abort (";
inline constexpr std::string_view kPagingPromptCountedEnd = " lines) >";
// The login prompt, answered with the own call.
inline constexpr std::string_view kLoginPrompt = "Callsign : ";

// A line longer than this is broken into display lines of this length as it
// arrives: the display lays a line out again at every addition to it, so an
// endless line would cost ever more.
inline constexpr qsizetype kMaxLineChars = 1000;

// A combining mark stays on the line of the character it marks, running past
// kMaxLineChars by at most this many units; a longer run of marks is broken.
inline constexpr qsizetype kMaxMarkOverrun = 16;

// Cuts display text into lines of at most kMaxLineChars UTF-16 units, adding
// a '\n' wherever a line reaches it, and never inside a character: a
// surrogate pair that would straddle the limit starts the next line, and a
// combining mark stays with the character before it (see kMaxMarkOverrun).
// CR LF, CR and LF each end a line as one '\n'. The line under way carries
// over from one call to the next, a CR LF cut between two calls included.
class LineBreaker {
public:
    void append(QString &out, QChar c);
    void reset() {
        column_ = 0;
        lastCr_ = false;
    }

private:
    qsizetype column_ = 0; // units of the line under way
    bool lastCr_ = false;  // the last character was a CR: an LF next is its pair
};

// Text of the client's own (an echoed command, a notice), broken as received
// text is, as if it started a line.
QString breakLines(QStringView text);

struct ReceivedChunk {
    QString text;        // display text, line ends as '\n', lines broken by a LineBreaker
    bool paging = false; // the paging prompt arrived (its last character in this chunk)
    bool login = false;  // the login prompt arrived
};

// Removes bells: each BEL goes together with the one character after it (so
// the doubled bell of a spot goes in one step); a BEL at the end goes alone.
QString dropBells(const QString &text);

class ReceivedText {
public:
    // Text of one chunk: NUL bytes (telnet's CR NUL) are dropped, the rest
    // decoded from Windows-1251, bells removed, and the lines broken by a
    // LineBreaker (CR LF, CR and LF each one '\n').
    ReceivedChunk feed(QByteArrayView bytes);
    // A new connection starts with no carried state.
    void reset();

private:
    QString tail_; // end of the previous chunk, for prompts split in two
    LineBreaker lines_;
};

} // namespace cluster
