// The one place where host errors become DOS error codes: a row for each
// errno value that has a code of its own; any other is a general failure.
// Codes 19 to 31 are critical errors, put to the INT 24h handler first.
#include "dos/dos.h"

namespace {

struct MAPPING {
  int ERROR;
  UWORD CODE;      // for reads and every other operation
  UWORD WRITECODE; // for writes
};

const MAPPING MAPPINGS[] = {
    {ENOENT, DOS_ENOFILE, DOS_ENOFILE},
    {ENOTDIR, DOS_ENOPATH, DOS_ENOPATH},
    {ENAMETOOLONG, DOS_ENOPATH, DOS_ENOPATH},
    {ELOOP, DOS_ENOPATH, DOS_ENOPATH},
    {EMFILE, DOS_EMFILE, DOS_EMFILE},
    {ENFILE, DOS_EMFILE, DOS_EMFILE},
    {EACCES, DOS_EACCES, DOS_EACCES},
    {EPERM, DOS_EACCES, DOS_EACCES},
    {EISDIR, DOS_EACCES, DOS_EACCES},
    {EBUSY, DOS_EACCES, DOS_EACCES},
    {ENOTEMPTY, DOS_EACCES, DOS_EACCES},
    {EOVERFLOW, DOS_ETOOBIG, DOS_ETOOBIG}, // a file too big for DOS
    {EBADF, DOS_EHANDLE, DOS_EHANDLE},
    {ENOMEM, DOS_ENOMEM, DOS_ENOMEM},
    {EINVAL, DOS_EDATA, DOS_EDATA},
    {EXDEV, DOS_EDEVICE, DOS_EDEVICE},
    {EROFS, DOS_EWRPROT, DOS_EWRPROT},
    {ENOMEDIUM, DOS_ENOTREADY, DOS_ENOTREADY},
    {ENXIO, DOS_ENOTREADY, DOS_ENOTREADY},
    {ENODEV, DOS_ENOTREADY, DOS_ENOTREADY},
    {ETIMEDOUT, DOS_ENOTREADY, DOS_ENOTREADY},
    {EMEDIUMTYPE, DOS_EMEDIA, DOS_EMEDIA},
    {EIO, DOS_EREAD, DOS_EWRITE},
    {EPIPE, DOS_EWRITE, DOS_EWRITE},
    {ETXTBSY, DOS_ESHARE, DOS_ESHARE},
    {EDEADLK, DOS_ELOCK, DOS_ELOCK},
    {ENOLCK, DOS_ELOCK, DOS_ELOCK},
    {ENOSPC, DOS_EDISKFULL, DOS_EDISKFULL}, // but a write ends short
    {EDQUOT, DOS_EDISKFULL, DOS_EDISKFULL},
    {EFBIG, DOS_EDISKFULL, DOS_EDISKFULL},
    {EEXIST, DOS_EEXIST, DOS_EEXIST},
    {ENOSYS, DOS_EFUNCTION, DOS_EFUNCTION},
    {EOPNOTSUPP, DOS_EFUNCTION, DOS_EFUNCTION},
};

} // namespace

UWORD DOS_HOSTERROR(int error, bool writing) {
  for (const MAPPING &m : MAPPINGS)
    if (m.ERROR == error)
      return writing ? m.WRITECODE : m.CODE;
  return DOS_EGENERAL;
}

UWORD DOS_CLOSEERROR(int error) {
  UWORD code = DOS_HOSTERROR(error, true);
  return code == DOS_EHANDLE ? DOS_EWRITE : code;
}
