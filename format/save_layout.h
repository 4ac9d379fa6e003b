// Layout of the save files: where each field of a save starts, and the two file sizes. Shared by the
// engine's writer and reader and the kit's dump; the masks are in odn_format.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace odnkit::save {

// Fields in the first part of every save.
inline constexpr std::size_t kMode = 0;
inline constexpr std::size_t kFlags = 1;        // 100 bytes, mask A
inline constexpr std::size_t kCounters = 101;   // 100 bytes, mask B
inline constexpr std::size_t kScriptIndex = 201;
inline constexpr std::size_t kStatementCount = 202;  // pair
inline constexpr std::size_t kReservedLow = 204;
inline constexpr std::size_t kTitleHead = 205;  // 30 bytes, mask A
inline constexpr std::size_t kBackground = 235;  // pair
inline constexpr std::size_t kPartsSheet = 237;  // mask C
inline constexpr std::size_t kWindowLayer = 238;
inline constexpr std::size_t kChar0Layer = 278;
inline constexpr std::size_t kChar1Layer = 318;
inline constexpr std::size_t kPictureButtonLayer = 358;
inline constexpr std::size_t kPictureList = 398;       // 8 entries of 8 bytes
inline constexpr std::size_t kFrameAnimations = 462;   // 5 records of 1,176 bytes
inline constexpr std::size_t kMenuButtons = 6342;      // 48 records of 48 bytes
inline constexpr std::size_t kScreenObjects = 8646;    // 48 records of 48 bytes
inline constexpr std::size_t kBgm = 10950;             // mask C
inline constexpr std::size_t kNameCell = 10951;        // mask C
inline constexpr std::size_t kAnimeBuffer = 10952;     // mask C
inline constexpr std::size_t kMessageIndex = 10953;    // pair
inline constexpr std::size_t kVoice = 10955;           // mask C
inline constexpr std::size_t kVoicePage = 10956;       // unmasked
inline constexpr std::size_t kWindowStyle = 10957;     // mask A
inline constexpr std::size_t kSnapshot = 10958;        // slot variant only

// The snapshot block of a slot save.
inline constexpr std::size_t kSnapshotTimeBytes = 16;
inline constexpr std::size_t kThumbnailWidth = 256, kThumbnailHeight = 192;
inline constexpr std::size_t kThumbnailBytes = kThumbnailWidth * kThumbnailHeight * 3;
inline constexpr std::size_t kSnapshotBytes = kSnapshotTimeBytes + kThumbnailBytes;
inline constexpr std::size_t kThumbnail = kSnapshot + kSnapshotTimeBytes;

// The tail, from X = the end of the head (and of the snapshot in a slot save).
inline constexpr std::size_t kTailTitle = 0;           // 48 title bytes and 2 reserved bytes, mask A
inline constexpr std::size_t kTailTempMovie = 50;      // 11 x 4 bytes
inline constexpr std::size_t kTailJpegClips = 94;      // 100 bytes
inline constexpr std::size_t kTailAnimeSlots = 194;    // 3 x 4 x 4 bytes
inline constexpr std::size_t kTailRandomSe = 242;      // 14 x 4 bytes
inline constexpr std::size_t kTailObjParts = 298;
inline constexpr std::size_t kTailWindowFrame = 338;
inline constexpr std::size_t kTailText = 378;
inline constexpr std::size_t kTailFreeParts = 418;     // first six values masked with C
inline constexpr std::size_t kTailNamePosition = 458;  // 12 x 4 bytes
inline constexpr std::size_t kTailCharEx = 506;        // layers 40 to 45
inline constexpr std::size_t kTailBlinkTick = 746;
inline constexpr std::size_t kTailBlinkFrame = 758;
inline constexpr std::size_t kTailBlinkWait = 770;
inline constexpr std::size_t kTailBlinkState = 782;
inline constexpr std::size_t kTailBlinkSpare = 794;
inline constexpr std::size_t kTailBlinkTables = 806;   // 3 x 64 bytes
inline constexpr std::size_t kTailBlinkIndex = 998;
inline constexpr std::size_t kTailBytes = 1010;

inline constexpr std::size_t kPlainTail = kSnapshot;                   // 10,958
inline constexpr std::size_t kSlotTail = kSnapshot + kSnapshotBytes;   // 158,430
inline constexpr std::size_t kPlainBytes = kPlainTail + kTailBytes;    // 11,968
inline constexpr std::size_t kSlotBytes = kSlotTail + kTailBytes;      // 159,440
static_assert(kPlainBytes == 11968 && kSlotBytes == 159440);

// Records of the first part.
inline constexpr std::size_t kLayerBytes = 40;
inline constexpr std::size_t kFrameAnimationBytes = 1176;
inline constexpr std::size_t kFrameAnimationHeader = 48;   // six values, then 24 spare bytes
inline constexpr std::size_t kFrameEntryBytes = 36;        // delay, picture slot (0), raw frame, six values
inline constexpr std::size_t kFrameEntries = 31;
inline constexpr std::size_t kMenuRecordBytes = 48;
inline constexpr std::size_t kMenuRecords = 48;

// The jpeg clip table: the movie file name field and the open clip.
inline constexpr std::size_t kJpegClipName = 48;
inline constexpr std::size_t kJpegClipNameBytes = 48;
inline constexpr std::size_t kJpegClipOpen = 96;

}  // namespace odnkit::save
