// The INT 21h dispatcher and the process functions of DOS: display string,
// version, memory resize, terminate and the interrupt vectors.
#include "dos/dos.h"

#include "dosfs/dosfs.h"

#include <new>

namespace {

void DISPLAYSTRING(PC_FRAME *f) { // 09h: DS:DX = text ended by '$'
  const TEXT *text = Y_ARGPTR<const TEXT>(f->REGS.DX);
  std::size_t n = 0;
  while (n < 0x10000 && text[n] != '$')
    ++n;
  DOS_STDOUT(text, n);
  PC_SETLO(f->REGS.AX, '$');
  DOS_OK(f);
}

void SETVECTOR(PC_FRAME *f) { // 25h: AL = vector, DS:DX = routine
  PC_SETVECT(PC_LO(f->REGS.AX), reinterpret_cast<PC_ISR>(f->REGS.DX));
  DOS_OK(f);
}

// 30h: AL = major, AH = minor, BH = OEM FFh (Microsoft), BL:CX = serial
// number 0. Asked with AL = 01h, BH is the version flag instead: 0, DOS is
// neither in ROM nor in the high memory area.
void GETVERSION(PC_FRAME *f) {
  constexpr UWORD MICROSOFT = 0xFF00;
  const PC_SETTINGS &s = PC_CONFIG();
  bool versionFlag = PC_LO(f->REGS.AX) == 0x01;
  f->REGS.AX = s.DOSMAJOR | (s.DOSMINOR << 8);
  f->REGS.BX = versionFlag ? 0 : MICROSOFT;
  f->REGS.CX = 0;
  DOS_OK(f);
}

void GETVECTOR(PC_FRAME *f) { // 35h: AL = vector; ES:BX = routine
  f->REGS.BX = reinterpret_cast<Y_ARG>(PC_GETVECT(PC_LO(f->REGS.AX)));
  f->REGS.ES = 0;
  DOS_OK(f);
}

// The paragraphs that the program's block may span, from its prefix on.
unsigned long AVAILABLEPARAS() {
  return (PC_DATASEG - PC_PSPSEG) + PC_CONFIG().MEMORY / 16;
}

// 4Ah: ES = block, BX = paragraphs; AX = the block's segment.
void RESIZEMEMORY(PC_FRAME *f) {
  if (static_cast<UWORD>(f->REGS.ES) != PC_PSPSEG)
    return DOS_FAIL(f, DOS_EBLOCK);
  unsigned long available = AVAILABLEPARAS();
  if (static_cast<UWORD>(f->REGS.BX) > available) {
    f->REGS.BX = available > 0xFFFF ? 0xFFFF : available;
    DOS_FAIL(f, DOS_ENOMEM);
    return;
  }
  f->REGS.AX = PC_PSPSEG;
  DOS_OK(f);
}

void TERMINATE(PC_FRAME *f) { // 4Ch: AL = exit code
  PC_TERMINATE(PC_LO(f->REGS.AX));
}

struct ENTRY {
  DOSFN FUNCTION;
  DOS_FUNCTION HANDLER;
};
const ENTRY FUNCTIONS[] = {
    {DOSFN_ECHOINPUT, DOS_KEYECHO},
    {DOSFN_CHAROUT, DOS_CHAROUT},
    {DOSFN_DIRECTCONSOLE, DOS_DIRECTCONSOLE},
    {DOSFN_RAWINPUT, DOS_KEYINPUT},
    {DOSFN_KEYINPUT, DOS_KEYINPUT},
    {DOSFN_DISPLAYSTRING, DISPLAYSTRING},
    {DOSFN_LINEINPUT, DOS_LINEINPUT},
    {DOSFN_DISKRESET, DOS_DISKRESET},
    {DOSFN_SELECTDRIVE, DOS_SELECTDRIVE},
    {DOSFN_CURRENTDRIVE, DOS_CURRENTDRIVE},
    {DOSFN_SETDTA, DOS_SETDTA},
    {DOSFN_SETVECTOR, SETVECTOR},
    {DOSFN_GETDATE, DOS_GETDATE},
    {DOSFN_GETTIME, DOS_GETTIME},
    {DOSFN_GETDTA, DOS_GETDTA},
    {DOSFN_VERSION, GETVERSION},
    {DOSFN_GETVECTOR, GETVECTOR},
    {DOSFN_FREESPACE, DOS_FREESPACE},
    {DOSFN_MKDIR, DOS_MKDIR},
    {DOSFN_RMDIR, DOS_RMDIR},
    {DOSFN_CHDIR, DOS_CHDIR},
    {DOSFN_CREATE, DOS_CREATE},
    {DOSFN_OPEN, DOS_OPEN},
    {DOSFN_CLOSE, DOS_CLOSE},
    {DOSFN_READ, DOS_READ},
    {DOSFN_WRITE, DOS_WRITE},
    {DOSFN_DELETE, DOS_DELETE},
    {DOSFN_SEEK, DOS_SEEK},
    {DOSFN_ATTRIBUTES, DOS_ATTRIBUTES},
    {DOSFN_IOCTL, DOS_IOCTL},
    {DOSFN_DUPHANDLE, DOS_DUPHANDLE},
    {DOSFN_FORCEHANDLE, DOS_FORCEHANDLE},
    {DOSFN_GETCWD, DOS_GETCWD},
    {DOSFN_RESIZE, RESIZEMEMORY},
    {DOSFN_TERMINATE, TERMINATE},
    {DOSFN_FINDFIRST, DOS_FINDFIRST},
    {DOSFN_FINDNEXT, DOS_FINDNEXT},
    {DOSFN_RENAME, DOS_RENAME},
    {DOSFN_FILETIME, DOS_FILETIME},
    {DOSFN_CREATENEW, DOS_CREATENEW},
    {DOSFN_SETHANDLES, DOS_SETHANDLES},
};

void UNKNOWNFUNCTION(PC_FRAME *f) { DOS_FAIL(f, DOS_EFUNCTION); }

// By function number (AH): UNKNOWNFUNCTION where DOS has none, so that the
// dispatch needs no test.
DOS_FUNCTION TABLE[256];

} // namespace

// A call that the host's memory cannot serve fails as on a DOS out of
// memory, and the program goes on. Every call closes the window of the last
// read, which a read then opens again.
void DOS_INT21(PC_FRAME *f) {
  PC_LASTREAD.DOS = nullptr;
  TIMER_POLL();
  try {
    TABLE[PC_HI(f->REGS.AX)](f);
  } catch (const std::bad_alloc &) {
    DOS_FAIL(f, DOS_ENOMEM);
  }
}

void DOS_OK(PC_FRAME *f) { f->FLAGS &= ~PC_CF; }
void DOS_FAIL(PC_FRAME *f, UWORD dosError) {
  f->REGS.AX = dosError;
  f->FLAGS |= PC_CF;
}
void DOS_REPLY(PC_FRAME *f, UWORD dosError) {
  if (dosError)
    DOS_FAIL(f, dosError);
  else
    DOS_OK(f);
}

void DOS_INSTALL() {
  for (auto &fn : TABLE)
    fn = UNKNOWNFUNCTION;
  for (const ENTRY &e : FUNCTIONS)
    TABLE[e.FUNCTION] = e.HANDLER;
  PC_LASTREAD.DOS = nullptr;
  DOS_INITHANDLES();
  DOSFS_INSTALL();
  PC_SETVECT(INT_DOS, DOS_INT21);
}
