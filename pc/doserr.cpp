// The one place where host errors become DOS error codes.
//
//   host errno                               DOS code (read, other / write)
//   ENOENT                                   2 file not found
//   ENOTDIR ENAMETOOLONG ELOOP               3 path not found
//   EMFILE ENFILE                            4 too many open files
//   EACCES EPERM EISDIR EBUSY ENOTEMPTY      5 access denied
//   EOVERFLOW                                5 access denied (too big for DOS)
//   EBADF                                    6 invalid handle
//   ENOMEM                                   8 insufficient memory
//   EINVAL                                   13 invalid data
//   EXDEV                                    17 not the same device
//   EROFS                                    19 write-protected (critical 0)
//   ENOMEDIUM ENXIO ENODEV ETIMEDOUT         21 drive not ready (critical 2)
//   EMEDIUMTYPE                              26 unknown media (critical 7)
//   EIO                                      30 read fault (critical 11) /
//                                            29 write fault (critical 10)
//   EPIPE                                    29 write fault (critical 10)
//   ETXTBSY                                  32 sharing violation
//   EDEADLK ENOLCK                           33 lock violation
//   ENOSPC EDQUOT EFBIG                      39 insufficient disk space; a
//                                            write ends short instead, as
//                                            DOS reports a full disk
//   EEXIST                                   80 file exists
//   ENOSYS EOPNOTSUPP                        1 invalid function
//   any other                                31 general failure (critical 12)
//
// Codes 19 to 31 are critical errors: the INT 24h handler is asked first
// and gets the code minus 19.
#include "dos_handles.h"

namespace {

struct Mapping {
  int ERROR;
  UWORD CODE;      // for reads and every other operation
  UWORD WRITECODE; // for writes
};

const Mapping MAPPINGS[] = {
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
    {EOVERFLOW, DOS_ETOOBIG, DOS_ETOOBIG},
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
    {ENOSPC, DOS_EDISKFULL, DOS_EDISKFULL},
    {EDQUOT, DOS_EDISKFULL, DOS_EDISKFULL},
    {EFBIG, DOS_EDISKFULL, DOS_EDISKFULL},
    {EEXIST, DOS_EEXIST, DOS_EEXIST},
    {ENOSYS, DOS_EFUNCTION, DOS_EFUNCTION},
    {EOPNOTSUPP, DOS_EFUNCTION, DOS_EFUNCTION},
};

} // namespace

UWORD DOS_HOSTERROR(int error, bool writing) {
  for (const Mapping &m : MAPPINGS)
    if (m.ERROR == error)
      return writing ? m.WRITECODE : m.CODE;
  return DOS_EGENERAL;
}
