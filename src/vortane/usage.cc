// The usage text of vortane.
#include "vortane/usage.h"

namespace vortane {

const char kVortaneUsage[] =
    "Usage: vortane [/D] [/E] [/H] [/Pn] [/Tn]\n"
    "       vortane --check-port [/Pn]\n"
    "       vortane --check-config [/D] [/Pn] [/Tn]\n"
    "       vortane --help | /? | --version\n"
    "\n"
    "The callback verifier of a dial-up BBS. The BBS starts it in its own folder\n"
    "while a new caller is on line; the exit code tells the batch file the outcome.\n"
    "\n"
    "  /D         write the debug trace vortane.deb\n"
    "  /E         leave VORTEXIT.COM (node n: VORTEXnn.COM), a DOS program that\n"
    "             ends with this run's exit code, for an emulator that loses it\n"
    "  /H         hold the host (a DOS emulator) off the line while the run has it\n"
    "  /Pn        use COM1 (/P1) or COM2 (/P2) instead of the PORT setting\n"
    "  /Tn        node n: its last-caller file (/T1: LASTUSER.BBS is LASTUS01.BBS)\n"
    "  --check-port  open the port as a run does, send INIT and show the modem's\n"
    "             answer and lines; 0 when it answered OK, 7 port unusable, 69 no OK\n"
    "  --check-config  list every line of vortane.cfg and the tables a run would\n"
    "             ignore, and settings that cannot work; 0 none, 1 some, 2 no cfg\n"
    "  --help, /? show this text and end\n"
    "  --version  show the version and end\n"
    "\n"
    "COM1 and COM2 are the entries com1 and com2 in the folder, normally links to\n"
    "the device (ln -s /dev/ttyUSB0 com1).\n"
    "Any other parameter beginning with - is refused (code 64) before anything\n"
    "is touched, and so are --check-port and --check-config given together (run\n"
    "them one at a time); other /X switches are ignored.\n"
    "The files, the exit codes and the modem settings: man 8 vortane\n";

const char* const kVortaneOptions[] = {
    "--help",
    "--version",
    "--check-port",
    "--check-config",
    nullptr,
};

}  // namespace vortane
