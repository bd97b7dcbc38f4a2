# int OuterCall(void (*body)(void*), void* context)            (cdecl)
# The x86 twin of outer_frame_x64.S: a registration record for OuterFrameHandler heads the
# thread's exception list while body runs; OuterCallResume makes OuterCall return 2.
        .text
        .globl  _OuterCall
        .globl  _OuterCallResume
        .def    _OuterCall; .scl 2; .type 32; .endef
        .def    _OuterCallResume; .scl 2; .type 32; .endef
_OuterCall:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   $_OuterFrameHandler
        pushl   %fs:0
        movl    %esp, %fs:0
        pushl   12(%ebp)
        call    *8(%ebp)
        addl    $4, %esp
        xorl    %eax, %eax
1:
        popl    %fs:0
        addl    $4, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

_OuterCallResume:
        movl    4(%esp), %eax
        movl    %eax, %esp
        movl    $2, %eax
        jmp     1b
