// The INT 21h dispatcher and the process functions of DOS: display string,
// version, memory resize, terminate and the interrupt vectors.
#include "dos/dos.h"
#include "dosfs/dosfs.h"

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
  UBYTE FUNCTION;
  DOS_FUNCTION HANDLER;
};
const ENTRY FUNCTIONS[] = {
    {0x02, DOS_CHAROUT},      {0x06, DOS_DIRECTCONSOLE},
    {0x07, DOS_KEYINPUT},     {0x08, DOS_KEYINPUT},
    {0x09, DISPLAYSTRING},    {0x0A, DOS_LINEINPUT},
    {0x0D, DOS_DISKRESET},    {0x0E, DOS_SELECTDRIVE},
    {0x19, DOS_CURRENTDRIVE}, {0x1A, DOS_SETDTA},
    {0x25, SETVECTOR},        {0x2A, DOS_GETDATE},
    {0x2C, DOS_GETTIME},      {0x2F, DOS_GETDTA},
    {0x30, GETVERSION},       {0x35, GETVECTOR},
    {0x36, DOS_FREESPACE},    {0x39, DOS_MKDIR},
    {0x3A, DOS_RMDIR},        {0x3B, DOS_CHDIR},
    {0x3C, DOS_CREATE},       {0x3D, DOS_OPEN},
    {0x3E, DOS_CLOSE},        {0x3F, DOS_READ},
    {0x40, DOS_WRITE},        {0x41, DOS_DELETE},
    {0x42, DOS_SEEK},         {0x43, DOS_ATTRIBUTES},
    {0x44, DOS_IOCTL},        {0x45, DOS_DUPHANDLE},
    {0x46, DOS_FORCEHANDLE},  {0x47, DOS_GETCWD},
    {0x4A, RESIZEMEMORY},     {0x4C, TERMINATE},
    {0x4E, DOS_FINDFIRST},    {0x4F, DOS_FINDNEXT},
    {0x56, DOS_RENAME},       {0x57, DOS_FILETIME},
    {0x5B, DOS_CREATENEW},    {0x67, DOS_SETHANDLES},
};

void UNKNOWNFUNCTION(PC_FRAME *f) { DOS_FAIL(f, DOS_EFUNCTION); }

// By function number (AH): UNKNOWNFUNCTION where DOS has none, so that the
// dispatch needs no test.
DOS_FUNCTION TABLE[256];

void INT21(PC_FRAME *f) { TABLE[PC_HI(f->REGS.AX)](f); }

} // namespace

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
  DOS_INITHANDLES();
  DOSFS_INSTALL();
  PC_SETVECT(0x21, INT21);
}
