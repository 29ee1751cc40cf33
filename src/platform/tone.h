#pragma once
// A tone output: a tone switched on at a frequency and off again. The tone
// module times its tones itself; an output only follows the switch.
//
// Threading contract: toneOn and toneOff are called from keyer threads and
// from the main thread and return at once (they never wait for audio);
// implementations serialise them themselves. An output is destroyed on the
// main thread after every caller has stopped.

namespace platform {

class ToneDevice {
public:
    virtual ~ToneDevice() = default;
    virtual void toneOn(int hz) = 0;
    virtual void toneOff() = 0;
};

} // namespace platform
