/*
 * Decodes and encodes JPEG through libjpeg, turning every fatal libjpeg error into a longjmp back
 * to decode() or encode(), so a bad stream yields an error text and the program keeps running.
 * decode() checks the SOI marker, installs ErrorManager's handlers, caps libjpeg's memory and runs
 * decodeBody() under setjmp. decodeBody() reads the header, refuses oversized pictures, chooses
 * the DCT scale and reads scanlines into the QImage, converting CMYK through a row buffer. A data
 * warning other than extraneous bytes marks the picture damaged, and decode() then drops it.
 * encode() writes RGB32 rows into a memory destination with the same error handling.
 */
#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace Jpeg {

namespace {

// pub must stay the first member: libjpeg only hands the handlers the jpeg_error_mgr pointer, and
// they cast it back to the whole ErrorManager to reach jump, damaged and text.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Set by the first data warning; text then holds that warning's message, and later warnings do
    // not overwrite it.
    bool damaged = false;
    char text[JMSG_LENGTH_MAX] = {};
};

// libjpeg's error_exit must not return, so the message is formatted into text and control jumps
// back to the setjmp in decode() or encode(), abandoning libjpeg's current call.
void onError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    // Level -1 is a warning about the data; extraneous bytes between markers
    // are harmless and common, anything else means lost picture data.
    if (level < 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        if (!err->damaged) {
            err->damaged = true;
            (*cinfo->err->format_message)(cinfo, err->text);
        }
    }
}

// Replaces libjpeg's default output so nothing is printed; the message reaches the caller through
// ErrorManager's text instead.
void onOutput(j_common_ptr) {}

// Work that may jump back out of libjpeg: nothing here owns memory that a
// jump would leak; the picture lives in the caller's result.
bool decodeBody(jpeg_decompress_struct* cinfo, Decoded* out, std::vector<JSAMPLE>* cmykRow, QSize cover)
{
    jpeg_read_header(cinfo, TRUE);
    out->fullSize = QSize(int(cinfo->image_width), int(cinfo->image_height));
    // The declared size decides what the decoder reserves (a progressive file
    // keeps every coefficient of the whole picture), so it is checked before
    // anything is decoded, whatever scale the output is read at.
    const qint64 declaredW = cinfo->image_width, declaredH = cinfo->image_height;
    if (declaredW * declaredH > MaxPixels) {
        std::snprintf(reinterpret_cast<ErrorManager*>(cinfo->err)->text, JMSG_LENGTH_MAX,
                      "picture too large (%lld x %lld)", declaredW, declaredH);
        return false;
    }
    // Picks the smallest k whose rounded-up output covers cover in both directions. A 4000 x 3000
    // picture with cover 500 x 400 gives 500 x 375 at k = 1 (too low) and 1000 x 750 at k = 2, so
    // n = 2. When no k covers it, the full scale 8 stays.
    int n = 8;
    if (!cover.isEmpty()) {
        for (int k = 1; k <= 8; ++k) {
            const qint64 w = (qint64(cinfo->image_width) * k + 7) / 8;
            const qint64 h = (qint64(cinfo->image_height) * k + 7) / 8;
            if (w >= cover.width() && h >= cover.height()) {
                n = k;
                break;
            }
        }
    }
    cinfo->scale_num = unsigned(n);
    cinfo->scale_denom = 8;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    // JCS_EXT_BGRX makes libjpeg write four bytes per pixel, blue first, which is Format_RGB32's
    // layout on a little-endian machine, so plain rows go straight into the image; CMYK is read as
    // four samples into cmykRow and converted below.
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo->dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(cinfo);
    const qint64 w = cinfo->output_width, h = cinfo->output_height;
    // The scaled size is checked again, since it is what the QImage allocates.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > MaxPixels) {
        std::snprintf(reinterpret_cast<ErrorManager*>(cinfo->err)->text, JMSG_LENGTH_MAX,
                      "picture too large (%lld x %lld)", w, h);
        return false;
    }
    out->scaleEighths = n;
    out->image = QImage(int(w), int(h), QImage::Format_RGB32);
    // A null image leaves text empty, so decode() reports its generic failure text.
    if (out->image.isNull())
        return false;
    jpeg_start_decompress(cinfo);
    if (cmyk)
        cmykRow->resize(size_t(w) * 4);
    // Rows are read one at a time, straight into the image's scan line when no conversion is
    // needed.
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = int(cinfo->output_scanline);
        if (!cmyk) {
            JSAMPROW row = out->image.scanLine(y);
            jpeg_read_scanlines(cinfo, &row, 1);
            continue;
        }
        JSAMPROW row = cmykRow->data();
        jpeg_read_scanlines(cinfo, &row, 1);
        auto* dst = reinterpret_cast<QRgb*>(out->image.scanLine(y));
        // Adobe writes CMYK inverted: the samples are already 255 - ink.
        for (qint64 x = 0; x < w; ++x) {
            const int c = (*cmykRow)[size_t(x) * 4], m = (*cmykRow)[size_t(x) * 4 + 1];
            const int yel = (*cmykRow)[size_t(x) * 4 + 2], k = (*cmykRow)[size_t(x) * 4 + 3];
            // Each channel is its inverted ink sample times the inverted black: c = 255 and k =
            // 128 give 255 * 128 / 255 = 128.
            dst[x] = qRgb(c * k / 255, m * k / 255, yel * k / 255);
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

Decoded decode(const QByteArray& file, QSize cover)
{
    Decoded out;
    // A JPEG starts with the SOI marker FF D8; anything else is refused before libjpeg sees it.
    if (file.size() < 4 || quint8(file.at(0)) != 0xFF || quint8(file.at(1)) != 0xD8) {
        out.error = QStringLiteral("not a JPEG file");
        return out;
    }
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.pub.output_message = onOutput;
    std::vector<JSAMPLE> cmykRow; // made here so that a jump out of libjpeg leaks nothing
    // volatile because it is set after setjmp and read after a possible longjmp.
    volatile bool ok = false;
    if (setjmp(err.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        // Caps what libjpeg's memory manager may take for its own buffers.
        cinfo.mem->max_memory_to_use = MaxDecoderBytes;
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.constData()),
                     static_cast<unsigned long>(file.size()));
        ok = decodeBody(&cinfo, &out, &cmykRow, cover);
    }
    // Runs on both paths, so libjpeg's memory is released after a jump too.
    jpeg_destroy_decompress(&cinfo);
    // A damaged stream is refused even when decoding ran to its end; fullSize keeps what the
    // header gave if the header was read.
    if (!ok || err.damaged) {
        out.image = QImage();
        out.error = QString::fromLocal8Bit(err.text);
        if (out.error.isEmpty())
            out.error = QStringLiteral("cannot decode the JPEG file");
    }
    return out;
}

QByteArray encode(const QImage& picture, int quality)
{
    if (picture.isNull())
        return {};
    // RGB32 rows are the four-byte BGRX rows that in_color_space declares below.
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct cinfo{};
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onOutput;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    volatile bool ok = false;
    if (setjmp(err.jump) == 0) {
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = JDIMENSION(img.width());
        cinfo.image_height = JDIMENSION(img.height());
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&cinfo);
        // Quality is clamped to 1..100; TRUE forces baseline-compatible quantisation tables.
        jpeg_set_quality(&cinfo, qBound(1, quality, 100), TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPLE*>(img.constScanLine(int(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        ok = true;
    }
    jpeg_destroy_compress(&cinfo);
    QByteArray out;
    if (ok && buffer)
        out = QByteArray(reinterpret_cast<const char*>(buffer), int(size));
    // The memory destination's buffer is released whether or not encoding finished; out holds its
    // own copy.
    std::free(buffer);
    return out;
}

} // namespace Jpeg
