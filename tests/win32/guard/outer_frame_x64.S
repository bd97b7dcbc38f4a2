# int OuterCall(void (*body)(void*), void* context)
# A frame outside the guard, standing where a caller's own __try/__except would: its handler is
# OuterFrameHandler (outer_frame.cpp), which takes every exception that reaches it, unwinds back
# here and makes OuterCall return 2. Returns 0 when body returns.
        .text
        .globl  OuterCall
        .globl  OuterCallHandled
        .def    OuterCall; .scl 2; .type 32; .endef
        .seh_proc OuterCall
OuterCall:
        pushq   %rbp
        .seh_pushreg %rbp
        movq    %rsp, %rbp
        .seh_setframe %rbp, 0
        subq    $32, %rsp
        .seh_stackalloc 32
        .seh_endprologue
        movq    %rcx, %rax
        movq    %rdx, %rcx
        call    *%rax
        xorl    %eax, %eax
        jmp     1f
OuterCallHandled:
        movl    $2, %eax
1:
        leaq    0(%rbp), %rsp
        popq    %rbp
        ret
        .seh_handler OuterFrameHandler, @except
        .seh_endproc
