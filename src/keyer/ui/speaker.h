#pragma once
// The speaker box "Спікер" of the main window: while it is ticked every
// dot and dash the keyers send sounds the 800 Hz sidetone. Its context
// menu picks the output: the sound card (the default) or the PC speaker
// where the kernel offers its "pcspkr" device writable. The choice is kept
// in the "Main" value "SidetoneOutput" ("pcspkr" or "audio").
//
// The output is opened when the box is first ticked and kept open from
// then on. The sound card's stream opens in the background: the box's
// tooltip follows it, and a notice tells the operator once each time its
// tone goes silent (no sound server, or the stream ended); it comes back by
// itself. The notice opens beside the main window, so that the box and its
// menu stay within reach while it is up. Main thread only.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QCheckBox;

namespace keyer {
class Keyer;
class Station;
class ToneSidetone;
} // namespace keyer
namespace platform {
class SettingsRegistry;
}

namespace keyerui {

// The station's keyer and sidetone, its settings for the choice.
void wireSpeakerBox(QCheckBox *box, keyer::Station *station);
void wireSpeakerBox(QCheckBox *box, keyer::Keyer &keyer, keyer::ToneSidetone &sidetone,
                    platform::SettingsRegistry *settings);

// Where a notice of `size` (its frame included) opens: beside `window`
// (the main window's frame) where `screen` has room for it, to the right,
// below, to the left or above; else where it covers the least of the
// window's `controls`, and of the window itself. All in screen coordinates.
QPoint noticePosition(const QSize &size, const QRect &window, const QList<QRect> &controls,
                      const QRect &screen);

} // namespace keyerui
