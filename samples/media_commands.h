#pragma once
// The host's multimedia commands: "media" describes a media file and grabs a picture, "play" plays it,
// "wav" converts a WAV
// file to integer PCM, "multimedia" lists the sounds, renditions and media clips of a PDF file.

namespace TQ {
namespace Sample {

// media FILE [--audio N] [--video N] [--frame MS -o OUT.ppm]: one JSON line with the duration
// and the chosen audio and video streams; with --frame the picture at MS written as a PPM.
int RunMedia(int argc, char** argv);
// play FILE [--seconds S] [--seek MS]: plays the file through a player over a media element on
// this thread, one JSON line per status; stops after S seconds, or at the end.
int RunPlay(int argc, char** argv);
// wav IN -o OUT (argv[1] is the command): one JSON line with the format read and the PCM
// written. Returns the exit status (2 for wrong usage).
int RunWav(int argc, char** argv);
// multimedia FILE.pdf: one JSON line per sound stream, rendition and media clip; "--password PW"
// was taken out before.
int RunMultimedia(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
