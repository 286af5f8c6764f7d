; Asks DOS for the answers that the stand-in gives and writes one line for
; each call to standard output: what was asked, then AX, CX and DX as DOS
; left them and the carry flag. Assembled with nasm into a .COM program;
; run.sh runs it.
cpu 8086
org 100h

start:
  ; A file and a directory to ask about.
  mov ah, 3Ch
  xor cx, cx
  mov dx, FILENAME
  int 21h
  mov bx, ax
  mov ah, 3Eh
  int 21h
  mov ah, 39h
  mov dx, DIRNAME
  int 21h

  ; Functions that take a path in DS:DX: AX, then the path.
  mov si, BYNAME
.byname:
  lodsw
  test ax, ax
  jz .bynamedone
  mov [ASKEDAX], ax
  mov cx, 0EEEEh
  mov dx, si
  int 21h
  call SAVE
  mov ax, [ASKEDAX]
  call WRITEHEX
  call WRITEBLANK
  call WRITEZ
  call REGISTERS
  jmp .byname
.bynamedone:

  ; Functions on a drive or a handle: AX, BX, CX.
  mov si, BYNUMBER
.bynumber:
  lodsw
  test ax, ax
  jz .bynumberdone
  mov [ASKEDAX], ax
  mov bx, [si]
  mov cx, [si + 2]
  mov dx, 0EEEEh
  int 21h
  call SAVE
  mov ax, [ASKEDAX]
  call WRITEHEX
  mov dx, TEXTBX
  mov ax, [si]
  call FIELD
  mov dx, TEXTASKEDCX
  mov ax, [si + 2]
  call FIELD
  call REGISTERS
  add si, 4
  jmp .bynumber
.bynumberdone:
  mov ah, 3Eh ; the handle that 46h made
  mov bx, 5
  int 21h

  ; Devices opened by name: the device information word (4400h).
  mov si, DEVICES
.device:
  cmp byte [si], 0
  je .devicesdone
  mov ax, 3D02h
  mov dx, si
  int 21h
  jc .deviceanswer
  mov bx, ax
  mov ax, 4400h
  mov dx, 0EEEEh
  int 21h
  pushf
  push ax
  mov ah, 3Eh
  int 21h
  pop ax
  popf
.deviceanswer:
  call SAVE
  mov dx, TEXTDEVICE
  call WRITE
  call WRITEZ
  call REGISTERS
  jmp .device
.devicesdone:

  ; 39h near the path limit: directories of eight letters, each in the one
  ; before, until DOS refuses one; then the last one shortened letter by
  ; letter until DOS takes it. Each path is reported with its length.
  mov di, LONGPATH + 2
.deeper:
  mov al, '\'
  stosb
  mov cx, 8
  mov al, 'A'
  rep stosb
  call MKLONG
  jnc .deeper
.shorter:
  dec di
  call MKLONG
  jc .shorter

  ; 01h: a key read from standard input, echoed.
  mov ah, 01h
  int 21h
  call SAVE
  mov dx, TEXTKEY
  call WRITE
  call REGISTERS

  mov ax, 4C00h
  int 21h

; 39h on LONGPATH, ended at DI; reports the path's length and returns the
; carry flag as DOS left it.
MKLONG:
  mov byte [di], 0
  mov ah, 39h
  mov dx, LONGPATH
  int 21h
  call SAVE
  mov dx, TEXTLENGTH
  call WRITE
  mov ax, di
  sub ax, LONGPATH
  call WRITEHEX
  call REGISTERS
  mov ax, [SAVEDFLAGS]
  shr ax, 1
  ret

; Keeps AX, CX, DX and the flags as the call left them.
SAVE:
  pushf
  mov [SAVEDAX], ax
  mov [SAVEDCX], cx
  mov [SAVEDDX], dx
  pop word [SAVEDFLAGS]
  ret

; Ends the line with the saved registers and the carry flag.
REGISTERS:
  mov dx, TEXTAX
  mov ax, [SAVEDAX]
  call FIELD
  mov dx, TEXTCX
  mov ax, [SAVEDCX]
  call FIELD
  mov dx, TEXTDX
  mov ax, [SAVEDDX]
  call FIELD
  mov dx, TEXTCF
  call WRITE
  mov dl, [SAVEDFLAGS]
  and dl, 1
  add dl, '0'
  call PUTCHAR
  mov dx, CRLF
  jmp WRITE

; Writes the text at DX, then AX in four hex digits.
FIELD:
  push ax
  call WRITE
  pop ax
WRITEHEX:
  mov cx, 4
.digit:
  push cx
  mov cl, 4
  rol ax, cl
  push ax
  and al, 0Fh
  add al, '0'
  cmp al, '9'
  jbe .decimal
  add al, 7
.decimal:
  mov dl, al
  call PUTCHAR
  pop ax
  pop cx
  loop .digit
  ret

WRITEBLANK:
  mov dl, ' '
PUTCHAR:
  mov ah, 02h
  int 21h
  ret

; Writes the text at DX, ended by '$'.
WRITE:
  mov ah, 09h
  int 21h
  ret

; Writes the name at SI, ended by 0, and leaves SI behind it.
WRITEZ:
  lodsb
  test al, al
  jz .done
  mov dl, al
  call PUTCHAR
  jmp WRITEZ
.done:
  ret

FILENAME db 'PROBE.TXT', 0
DIRNAME db 'PROBEDIR', 0
BYNAME:
  dw 4300h
  db 'PROBE.TXT', 0
  dw 4300h
  db 'PROBEDIR', 0
  dw 4300h
  db 'PROBEDIR\', 0
  dw 4300h
  db 'C:\', 0
  dw 4300h
  db '\', 0
  dw 4300h
  db '.', 0
  dw 4300h
  db 'NUL', 0
  dw 4301h
  db 'C:\', 0
  dw 3900h
  db '\', 0
  dw 3900h
  db 'C:\', 0
  dw 3A00h
  db '\', 0
  dw 3A00h
  db 'C:\', 0
  dw 3900h
  db 'PROBEDIR\', 0
  dw 3900h
  db '.', 0
  dw 3900h
  db 'NUL', 0
  dw 4100h
  db 'C:\', 0
  dw 0
BYNUMBER: ; AX, BX, CX
  dw 4409h, 0, 0
  dw 4409h, 3, 0
  dw 4677h, 1, 5
  dw 4400h, 0, 0
  dw 4400h, 1, 0
  dw 4400h, 2, 0
  dw 4400h, 3, 0
  dw 4400h, 4, 0
  dw 0
DEVICES db 'PRN', 0, 'AUX', 0, 'NUL', 0, 'CON', 0, 0
TEXTDEVICE db '3D02 then 4400 $'
TEXTLENGTH db '3900 length $'
TEXTKEY db '01$'
TEXTBX db ' BX=$'
TEXTASKEDCX db ' with CX=$'
TEXTAX db ' AX=$'
TEXTCX db ' CX=$'
TEXTDX db ' DX=$'
TEXTCF db ' CF=$'
CRLF db 13, 10, '$'
SAVEDAX dw 0
SAVEDCX dw 0
SAVEDDX dw 0
SAVEDFLAGS dw 0
ASKEDAX dw 0
LONGPATH db 'C:'
  times 160 db 0
