#pragma once
// The commands the cluster window sends by button, in DX-cluster command
// syntax (PacketCluster / DXSpider / AR-Cluster all understand them).

#include <QString>
#include <array>
#include <string_view>

namespace cluster {

struct CannedCommand {
    std::string_view caption;
    std::string_view command;
};

// The six command buttons, left to right.
inline constexpr std::array<CannedCommand, 6> kCannedCommands{{
    {"USERS", "sh/u"},                    // who is connected to the node
    {"WWV", "sh/wwv"},                    // solar flux and geomagnetic indices
    {"50", "sh/fdx/20 6"},                // last 20 spots on 6 m
    {"144", "sh/fdx/20 2"},               // last 20 spots on 2 m
    {"432", "sh/dx/20 70"},               // last 20 spots on 70 cm
    {"UHF", "set/filter dxbm/reject hf"}, // keep HF spots off the display
}};

// The most the command line holds: a longer paste is cut there. A command is
// one line for the node, and its echo stays a few display lines.
inline constexpr int kMaxCommandChars = 1000;

// Text as one command: every line end in it (CR LF, CR, LF, VT, FF, NEL,
// U+2028, U+2029) becomes one blank, so a pasted block is shown and sent as
// the one line it is, and half a character (a surrogate without its pair, as
// a paste cut at kMaxCommandChars leaves it) is dropped. A cursor position,
// when given, is moved with the text.
QString oneCommand(QStringView text, qsizetype *cursor = nullptr);

// Ends the session on the node before the connection is closed.
inline constexpr std::string_view kByeCommand = "bye";

// The display line that records a command sent.
inline QString commandEcho(const QString &command) {
    return QStringLiteral("Command: ") + command;
}

} // namespace cluster
