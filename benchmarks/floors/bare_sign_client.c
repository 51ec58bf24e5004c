/* Floor for the headless run: the least a C program can do to report the
 * same 17 lines and make the same four sign library calls. No checks, no
 * stop handling, no text screen: what is left is the cost of the process,
 * the loader and the sign library itself.
 *
 *   bare_sign_client [MESSAGE...]   (loads libbetabriteusb.so by bare name)
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef float (*CallFunction)(void);
typedef float (*WriteFunction)(const char*, int32_t);

static void line(const char* label, const char* bytes, size_t length)
{
    fputs(label, stdout);
    fwrite(bytes, 1, length, stdout);
    fputc('\n', stdout);
}

int main(int argc, char** argv)
{
    void* library = dlopen("libbetabriteusb.so", RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "bare_sign_client: %s\n", dlerror());
        return 2;
    }
    CallFunction openLink = (CallFunction)dlsym(library, "USBBULK_Open");
    CallFunction closeLink = (CallFunction)dlsym(library, "USBBULK_Close");
    WriteFunction writeFrame = (WriteFunction)dlsym(library, "USBBULK_Write");

    static char text[1 << 20];
    size_t textLength = 0;
    for (int i = 1; i < argc; ++i) {
        size_t length = strlen(argv[i]);
        if (textLength + length + 1 >= sizeof text)
            break;
        if (i > 1)
            text[textLength++] = ' ';
        memcpy(text + textLength, argv[i], length);
        textLength += length;
    }

    puts("DISPLAY PROPERTIES");
    puts("Display Mode = a");
    line("Display Color = ", "\x1CZ40FFFF", 8);
    line("Display Text = ", text, textLength);
    puts("");
    puts("Attempting to open USB");
    const int open = openLink() != 0.0f;
    puts(open ? "USB Connection Successful" : "There was a problem opening the USB connection");
    puts("");
    puts("Allocating 2000 bytes memory");
    puts("build memory allocation string");
    static const char memory[] = "\0\0\0\0\0\x01Z00\x02"
                                 "E$AAU07D0FFFF\x04";
    puts("string built.  write string to sign");
    line("", memory, sizeof memory - 1);
    writeFrame(memory, (int32_t)(sizeof memory - 1));
    puts("string write complete");

    static char frame[sizeof text + 64];
    static const char head[] = "\0\0\0\0\0\x01Z00\x02"
                               "AA\x1B a\x1CZ40FFFF";
    size_t frameLength = sizeof head - 1;
    memcpy(frame, head, frameLength);
    memcpy(frame + frameLength, text, textLength);
    frameLength += textLength;
    frame[frameLength++] = '\x04';
    line("Write bbString = ", frame, frameLength);
    writeFrame(frame, (int32_t)frameLength);
    puts("Close USBBulk Device");
    puts("");
    closeLink();
    return open ? 0 : 1;
}
