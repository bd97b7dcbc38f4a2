# int GuardedCall(void (*body)(void*), void* context)          (cdecl)
# Calls body(context) with a registration record for GuardExceptionHandler at the head of the
# thread's exception list (fs:0). Returns 0 when body returns, 1 when the handler unwound an
# exception and resumed through GuardedCallResume.
#
# The frame, from the return address down: saved ebp, ebx, esi, edi, then the record {next,
# handler}, where esp points while body runs. So the record's address is all it takes to resume:
# as esp, it leads the epilogue to the list's old head and the caller's registers.
        .text
        .globl  _GuardedCall
        .globl  _GuardedCallResume
        .def    _GuardedCall; .scl 2; .type 32; .endef
        .def    _GuardedCallResume; .scl 2; .type 32; .endef
_GuardedCall:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   $_GuardExceptionHandler
        pushl   %fs:0
        movl    %esp, %fs:0
        pushl   12(%ebp)
        call    *8(%ebp)
        addl    $4, %esp
        xorl    %eax, %eax
1:
        popl    %fs:0           # the record's next: the list as it was before the call
        addl    $4, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

# void GuardedCallResume(EXCEPTION_REGISTRATION_RECORD* frame): frame is GuardedCall's record, the
# only one left above the caller's once the unwind has run; never returns.
_GuardedCallResume:
        movl    4(%esp), %eax
        movl    %eax, %esp
        movl    $1, %eax
        jmp     1b
