/*
 * Loads, saves, resizes and re-channels 8-bit ofPixels through FreeImage. toBitmap and fromBitmap
 * convert between ofPixels and FIBITMAP, flipping the row order and reordering the colour bytes.
 * Reading goes through imageFile, which opens the path as a regular file and gives FreeImage read
 * callbacks on that FILE*. Saving encodes the image in memory and adds the bytes to an
 * ofFileWriteSet, which writes them on commit. FreeImage is initialised once before each entry
 * point uses it.
 */
#include "ofImage.h"

#include <FreeImage.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "ofFileUtils.h"
#include "ofLog.h"

namespace {

void initFreeImage() {
    static std::once_flag once;
    // call_once runs the initialisation a single time even if threads reach it together.
    std::call_once(once, [] { FreeImage_Initialise(FALSE); });
}

// FreeImage keeps rows bottom-up and colour bytes in BGR(A) order on this platform.
FIBITMAP* toBitmap(const ofPixels& pix) {
    int w = pix.getWidth(), h = pix.getHeight(), ch = pix.getNumChannels();
    // 1, 3 or 4 channels give 8, 24 or 32 bits per pixel.
    FIBITMAP* bmp = FreeImage_Allocate(w, h, ch * 8);
    if (!bmp) return nullptr;
    if (ch == 1) {
        // The palette makes index i show grey level i, so one-channel data keeps its meaning.
        RGBQUAD* pal = FreeImage_GetPalette(bmp);
        for (int i = 0; i < 256; ++i) pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = BYTE(i);
    }
    for (int y = 0; y < h; ++y) {
        // Top-down row y goes to bottom-up scanline h-1-y: with h = 4, row 0 becomes scanline 3.
        BYTE* dst = FreeImage_GetScanLine(bmp, h - 1 - y);
        const unsigned char* src = pix.getData() + std::size_t(y) * w * ch;
        for (int x = 0; x < w; ++x) {
            if (ch == 1) {
                dst[x] = src[x];
            } else {
                // FI_RGBA_* give the byte positions of each colour inside a FreeImage pixel.
                dst[x * ch + FI_RGBA_RED] = src[x * ch + 0];
                dst[x * ch + FI_RGBA_GREEN] = src[x * ch + 1];
                dst[x * ch + FI_RGBA_BLUE] = src[x * ch + 2];
                if (ch == 4) dst[x * ch + FI_RGBA_ALPHA] = src[x * ch + 3];
            }
        }
    }
    return bmp;
}

// Reads an 8-bit grey, 24-bit or 32-bit bitmap into pixels; other depths are converted first.
bool fromBitmap(FIBITMAP* src, ofPixels& pix) {
    FIBITMAP* bmp = src;
    unsigned bpp = FreeImage_GetBPP(src);
    bool ownConverted = false;
    FREE_IMAGE_TYPE type = FreeImage_GetImageType(src);
    // An 8-bit bitmap counts as grey only when its colour type is FIC_MINISBLACK; a coloured
    // palette is converted.
    bool greyPalette = type == FIT_BITMAP && bpp == 8 && FreeImage_GetColorType(src) == FIC_MINISBLACK;
    if (type != FIT_BITMAP || !(greyPalette || bpp == 24 || bpp == 32)) {
        bool alpha = FreeImage_IsTransparent(src) || FreeImage_GetColorType(src) == FIC_RGBALPHA;
        // 16-bit grey and min-is-black bitmaps become 8-bit grey. Everything else becomes 32 bits
        // if it has transparency, otherwise 24 bits.
        if (type == FIT_UINT16 || (type == FIT_BITMAP && FreeImage_GetColorType(src) == FIC_MINISBLACK)) {
            bmp = FreeImage_ConvertToGreyscale(src);
            greyPalette = bmp != nullptr;
        } else {
            bmp = alpha ? FreeImage_ConvertTo32Bits(src) : FreeImage_ConvertTo24Bits(src);
        }
        if (!bmp) return false;
        ownConverted = true;
        bpp = FreeImage_GetBPP(bmp);
    }
    int w = int(FreeImage_GetWidth(bmp)), h = int(FreeImage_GetHeight(bmp));
    // Grey gives 1 channel; otherwise 24 bits give 3 and 32 give 4.
    int ch = greyPalette ? 1 : int(bpp / 8);
    pix.allocate(w, h, ch);
    for (int y = 0; y < h; ++y) {
        const BYTE* s = FreeImage_GetScanLine(bmp, h - 1 - y);
        unsigned char* d = pix.getData() + std::size_t(y) * w * ch;
        for (int x = 0; x < w; ++x) {
            if (ch == 1) {
                d[x] = s[x];
            } else {
                d[x * ch + 0] = s[x * ch + FI_RGBA_RED];
                d[x * ch + 1] = s[x * ch + FI_RGBA_GREEN];
                d[x * ch + 2] = s[x * ch + FI_RGBA_BLUE];
                if (ch == 4) d[x * ch + 3] = s[x * ch + FI_RGBA_ALPHA];
            }
        }
    }
    // Frees only the converted copy; the caller still owns src.
    if (ownConverted) FreeImage_Unload(bmp);
    return pix.isAllocated();
}

// An image file opened for decoding: only a regular file, read through its descriptor, so that
// the decoder never opens a FIFO (it would wait for a writer) or a device (/dev/zero reads
// without end) by name.
class imageFile {
public:
    explicit imageFile(const std::string& full) {
        // On failure ofOpenRegularFile fills why, and file stays null.
        const int fd = ofOpenRegularFile(full, &why);
        // If fdopen fails, nothing owns the descriptor, so it is closed here.
        if (fd >= 0 && !(file = ::fdopen(fd, "rb"))) {
            why = std::strerror(errno);
            ::close(fd);
        }
        // FreeImage passes the FILE* back as the handle to each callback.
        io.read_proc = [](void* buffer, unsigned size, unsigned count, fi_handle h) -> unsigned {
            return unsigned(std::fread(buffer, size, count, static_cast<std::FILE*>(h)));
        };
        // The file is only read, so writes report zero items.
        io.write_proc = [](void*, unsigned, unsigned, fi_handle) -> unsigned { return 0; };
        io.seek_proc = [](fi_handle h, long offset, int origin) -> int {
            return std::fseek(static_cast<std::FILE*>(h), offset, origin);
        };
        io.tell_proc = [](fi_handle h) -> long { return std::ftell(static_cast<std::FILE*>(h)); };
    }
    ~imageFile() {
        // fclose also closes the descriptor that fdopen took over.
        if (file) std::fclose(file);
    }
    imageFile(const imageFile&) = delete;
    imageFile& operator=(const imageFile&) = delete;

    bool opened() const { return file != nullptr; }
    // Why it was not opened.
    const std::string& reason() const { return why; }
    // The format from the file's first bytes, else from its name; FIF_UNKNOWN when neither
    // tells a format that can be read.
    FREE_IMAGE_FORMAT format(const std::string& full) {
        // Detection reads the first bytes; the seek back lets decoding start at byte 0. It is only
        // called after opened() is checked.
        FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromHandle(&io, file, 0);
        std::fseek(file, 0, SEEK_SET);
        if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(full.c_str());
        return fif != FIF_UNKNOWN && FreeImage_FIFSupportsReading(fif) ? fif : FIF_UNKNOWN;
    }
    FIBITMAP* decode(FREE_IMAGE_FORMAT fif, int flags) { return FreeImage_LoadFromHandle(fif, &io, file, flags); }

private:
    std::FILE* file = nullptr;
    std::string why;
    FreeImageIO io{};
};

}  // namespace

bool ofImage_<unsigned char>::load(const std::string& path) {
    initFreeImage();
    touch();
    // Cleared first, so every failure below leaves the image empty.
    pixels.clear();
    std::string full = ofToDataPath(path);
    imageFile file(full);
    if (!file.opened()) {
        ofLogError("ofImage") << "loadImage(): couldn't load image from \"" << full << "\": " << file.reason();
        return false;
    }
    const FREE_IMAGE_FORMAT fif = file.format(full);
    FIBITMAP* bmp = fif != FIF_UNKNOWN ? file.decode(fif, 0) : nullptr;
    if (!bmp) {
        ofLogError("ofImage") << "loadImage(): couldn't load image from \"" << full << "\"";
        return false;
    }
    // bmp is freed whether or not conversion works; on failure pixels is cleared, since fromBitmap
    // may have allocated it.
    bool ok = fromBitmap(bmp, pixels);
    FreeImage_Unload(bmp);
    if (!ok) {
        pixels.clear();
        ofLogError("ofImage") << "loadImage(): couldn't decode image \"" << full << "\"";
    }
    return ok;
}

bool ofImage_<unsigned char>::readSize(const std::string& path, int& width, int& height) {
    initFreeImage();
    std::string full = ofToDataPath(path);
    imageFile file(full);
    if (!file.opened()) return false;
    const FREE_IMAGE_FORMAT fif = file.format(full);
    if (fif == FIF_UNKNOWN) return false;
    // Where the plugin supports it, only the header is read; otherwise the whole image is decoded
    // just for its size. On false, width and height are left as they were.
    int flags = FreeImage_FIFSupportsNoPixels(fif) ? FIF_LOAD_NOPIXELS : 0;
    FIBITMAP* bmp = file.decode(fif, flags);
    if (!bmp) return false;
    width = int(FreeImage_GetWidth(bmp));
    height = int(FreeImage_GetHeight(bmp));
    FreeImage_Unload(bmp);
    return true;
}

bool ofImage_<unsigned char>::save(const std::string& path) const {
    // A set of its own, committed at once; the two-argument save only adds to the caller's set.
    ofFileWriteSet file;
    if (!save(path, file)) return false;
    std::string why;
    if (file.commit(&why)) return true;
    ofLogError("ofImage") << "saveImage(): couldn't save \"" << ofToDataPath(path) << "\": " << why;
    return false;
}

bool ofImage_<unsigned char>::save(const std::string& path, ofFileWriteSet& files) const {
    initFreeImage();
    std::string full = ofToDataPath(path);
    if (!pixels.isAllocated()) {
        ofLogError("ofImage") << "saveImage(): couldn't save \"" << full << "\", pixels are empty";
        return false;
    }
    FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(full.c_str());
    // An unknown extension gets PNG data under the given name, e.g. "shot.xyz".
    if (fif == FIF_UNKNOWN) fif = FIF_PNG;
    FIBITMAP* bmp = toBitmap(pixels);
    if (!bmp) {
        ofLogError("ofImage") << "saveImage(): couldn't save \"" << full << "\"";
        return false;
    }
    FIBITMAP* out = bmp;
    // JPEG holds no alpha channel.
    if (fif == FIF_JPEG && pixels.getNumChannels() == 4) out = FreeImage_ConvertTo24Bits(bmp);
    // The image library does not report write errors, so the file is encoded in memory
    // and written by the set's checked writes.
    FIMEMORY* mem = out ? FreeImage_OpenMemory() : nullptr;
    BYTE* bytes = nullptr;
    DWORD length = 0;
    bool ok = mem && FreeImage_SaveToMemory(fif, out, mem, fif == FIF_JPEG ? JPEG_QUALITYSUPERB : 0) &&
              FreeImage_AcquireMemory(mem, &bytes, &length);
    // Reported if encoding fails before the set sets why.
    std::string why = "cannot encode";
    if (ok) ok = files.createFoldersFor(full, &why) && files.add(full, bytes, length, &why);
    if (mem) FreeImage_CloseMemory(mem);
    // Frees the 24-bit copy only when one was made.
    if (out != bmp && out) FreeImage_Unload(out);
    FreeImage_Unload(bmp);
    if (!ok) ofLogError("ofImage") << "saveImage(): couldn't save \"" << full << "\": " << why;
    return ok;
}

void ofImage_<unsigned char>::setImageType(ofImageType type) {
    int ch = ofImageTypeChannels(type);
    // Nothing happens for a type with no channel count, empty pixels, or a type that already has
    // that channel count.
    if (ch == 0 || !pixels.isAllocated() || ch == pixels.getNumChannels()) return;
    pixels = pixels.withChannels(ch);
    touch();
}

void ofImage_<unsigned char>::resize(int width, int height) {
    initFreeImage();
    touch();
    // Empty pixels or a non-positive size leaves the image unchanged.
    if (!pixels.isAllocated() || width <= 0 || height <= 0) return;
    if (width == pixels.getWidth() && height == pixels.getHeight()) return;
    FIBITMAP* bmp = toBitmap(pixels);
    if (!bmp) return;
    FIBITMAP* scaled = FreeImage_Rescale(bmp, width, height, FILTER_BICUBIC);
    FreeImage_Unload(bmp);
    if (!scaled) {
        ofLogError("ofImage") << "resize(): couldn't resize to " << width << " x " << height;
        return;
    }
    ofPixels out;
    int ch = pixels.getNumChannels();
    if (fromBitmap(scaled, out)) {
        // The decoded channel count may differ from the original; it is converted back so resizing
        // keeps the image's type.
        if (out.getNumChannels() != ch) out = out.withChannels(ch);
        // pixels changes only when decoding succeeds; otherwise it keeps its old size.
        pixels.swap(out);
    }
    FreeImage_Unload(scaled);
}
