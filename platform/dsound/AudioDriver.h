// Which SDL audio driver the DirectSound stand-in opens. SDL tries its drivers in turn, and on a machine
// with nothing to play on, ALSA's attempt prints a screenful of errors that no later fallback can take
// back. So the machine is looked at first: with no sound card and no sound server, SDL's dummy driver is
// chosen (it mixes and plays silence) and one line says so. A driver the user named is never overridden.
#pragma once

#include <string>

namespace dsound_detail
{
// Where the sound hardware is listed; tests point these at files of their own.
struct SAudioProbe
{
    std::string m_strCards = "/proc/asound/cards"; // ALSA's card list
    std::string m_strDevices = "/dev/snd";         // ALSA's device nodes
};

SAudioProbe& AudioProbe();
// A card in the card list, or a PCM device node.
bool HasSoundCard(const SAudioProbe& probe);
// A PulseAudio or PipeWire server accepts connections on its socket in $XDG_RUNTIME_DIR, or PULSE_SERVER
// names one.
bool SoundServerAnswers();
// Called before SDL's audio starts: picks the dummy driver where nothing could play (see above). True when
// it did.
bool ChooseAudioDriver();
} // namespace dsound_detail
