// The program's book area: a signature, the book data packed from the
// built-in book at build time, and an end marker. The authoring tool finds
// the area by its two markers to write another book into a finished viewer,
// so the bytes here must match BOOK_AREA_SIGNATURE and BOOK_AREA_END_MARKER.
// BOOK_DATA_FILE names the packed book; the build defines it.

        .section .rodata
        .balign 16
bookview_book_signature:
        .ascii "BOOKVIEW-BOOK-A1"
        .globl bookview_book_area
        .type bookview_book_area, @object
bookview_book_area:
        .incbin BOOK_DATA_FILE
bookview_book_area_end:
        .size bookview_book_area, bookview_book_area_end - bookview_book_area
        .ascii "BOOKVIEW-BOOK-Z1"

        // Book data has one size; anything else is a broken build.
        .if bookview_book_area_end - bookview_book_area - 489426
        .error "the packed book is not 489,426 bytes"
        .endif

        .section .note.GNU-stack,"",@progbits
