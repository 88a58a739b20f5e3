#include "background.h"

#include "application.h"

#include <QPainter>
#include <QResource>

#include <csetjmp>
#include <cstdint>

#include <jpeglib.h>

#include <sys/mman.h>

namespace {

const char *const PicturePath = ":/images/background.jpg";

struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void errorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void noMessage(j_common_ptr)
{}

struct DecodeJob {
    const unsigned char *jpeg = nullptr;
    unsigned long jpegSize = 0;
    int minWidth = 0, minHeight = 0;
    void *mapping = nullptr; // of mappingLength bytes, the caller's on success
    size_t mappingLength = 0;
    unsigned char *pixels = nullptr; // 32-bit rows inside the mapping
    int width = 0, height = 0;
    bool whole = false; // decoded at the stored size
    ErrorManager error;
};

// Memory for the pixels in 2 MB pages where the system gives them: on some machines the
// first touch of each fresh 4 KB page costs more than decoding the pixels it holds.
bool mapPixels(DecodeJob *job, size_t bytes)
{
    constexpr size_t Huge = size_t(2) << 20;
    const size_t length = (bytes + Huge - 1) & ~(Huge - 1);
    void *mapping = mmap(nullptr, length + Huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    job->mapping = mapping;
    job->mappingLength = length + Huge;
    job->pixels = reinterpret_cast<unsigned char *>((reinterpret_cast<uintptr_t>(mapping) + Huge - 1) & ~(Huge - 1));
    madvise(job->pixels, length, MADV_HUGEPAGE); // only a hint: without huge pages it still works
    return true;
}

void unmapPixels(DecodeJob *job)
{
    if (job->mapping)
        munmap(job->mapping, job->mappingLength);
    job->mapping = nullptr;
    job->pixels = nullptr;
}

// Decodes into 32-bit pixels laid out as QImage::Format_RGB32, at the smallest scale n/8
// whose size covers the minimum. Plain C data only between setjmp and longjmp.
bool decodeCovering(DecodeJob *job)
{
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&job->error.manager);
    job->error.manager.error_exit = errorExit;
    job->error.manager.output_message = noMessage;
    if (setjmp(job->error.jump)) {
        jpeg_destroy_decompress(&info);
        unmapPixels(job);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, job->jpeg, job->jpegSize);
    jpeg_read_header(&info, TRUE);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.out_color_space = JCS_EXT_BGRX;
#else
    info.out_color_space = JCS_EXT_XRGB;
#endif
    info.scale_denom = 8;
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (int(info.output_width) >= job->minWidth && int(info.output_height) >= job->minHeight)
            break;
    }
    jpeg_start_decompress(&info);
    job->whole = info.scale_num == info.scale_denom;
    job->width = int(info.output_width);
    job->height = int(info.output_height);
    const size_t stride = size_t(job->width) * 4;
    if (!mapPixels(job, stride * size_t(job->height))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = job->pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

BackgroundPicture::Decoded BackgroundPicture::decode(const QSize &atLeast)
{
    loadArtwork();
    const QString path = QString::fromLatin1(PicturePath);
    const QByteArray jpeg = QResource(path).uncompressedData();
    DecodeJob job;
    job.jpeg = reinterpret_cast<const unsigned char *>(jpeg.constData());
    job.jpegSize = static_cast<unsigned long>(jpeg.size());
    job.minWidth = atLeast.width();
    job.minHeight = atLeast.height();
    if (!decodeCovering(&job))
        return {QImage(path), true};
    struct Mapping {
        void *address;
        size_t length;
    };
    // The memory goes back to the system with the picture's last copy.
    const QImage image(
        job.pixels, job.width, job.height, qsizetype(job.width) * 4, QImage::Format_RGB32,
        [](void *info) {
            const auto *m = static_cast<Mapping *>(info);
            munmap(m->address, m->length);
            delete m;
        },
        new Mapping{job.mapping, job.mappingLength});
    return {image, job.whole};
}

BackgroundPicture::BackgroundPicture(const QSize &expected, QWidget *parent)
    : QWidget(parent)
    , m_prepared(std::async(&BackgroundPicture::decode, expected))
{}

BackgroundPicture::~BackgroundPicture() = default;

void BackgroundPicture::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatio();
    const QSize size = this->size() * ratio;
    if (m_scaled.size() != size) {
        Decoded picture;
        if (m_prepared.valid())
            picture = m_prepared.get();
        if (!picture.whole && (picture.image.width() < size.width() || picture.image.height() < size.height()))
            picture = decode(size);
        m_scaled = QPixmap::fromImage(picture.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter(this).drawPixmap(0, 0, m_scaled);
}
