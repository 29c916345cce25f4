// The checks nexgrab makes on a reply of its reader program before it uses any of it.
#include "nexus_reply.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Hand-built reply heads are put to nexus_reply_is_sound and nexus_reply_counts to pin down which
// replies are accepted and how many counts each one promises. good_reply makes a well-formed
// success of a chosen shape, and refusal turns an empty one into a failure with printed text. The
// second test applies each listed fault to a fresh 2 by 3 reply, so a wrong verdict points to one
// fault by name.
NexusReplyHead good_reply(int32_t histo_count, int32_t histo_length) {
  NexusReplyHead reply;
  // Spaces everywhere leave the texts without an end until the terminators below are set, so a
  // fault that overwrites one takes away its field's end.
  std::memset(&reply, ' ', sizeof reply);
  reply.magic = kNexusReplyMagic;
  reply.result = 0;
  reply.last_area = 1;
  reply.printed_size = 0;
  reply.info = HistoInfo{};
  reply.info.histo_count = histo_count;
  reply.info.histo_length = histo_length;
  // Starting from 4ull keeps the whole product in 64 bits; a shape of 2 by 3 gives 24 bytes.
  reply.count_bytes = 4ull * histo_count * histo_length;
  reply.head.summary_line[40] = '\0';
  reply.head.comment_line[62] = '\0';
  reply.head.start_date[9] = '\0';
  reply.head.start_time[8] = '\0';
  reply.head.stop_date[9] = '\0';
  reply.head.stop_time[8] = '\0';
  return reply;
}

NexusReplyHead refusal(int32_t result) {
  // The 0 by 0 shape sets count_bytes to 0, which a refusal must keep: the last check below adds 4
  // bytes and expects it to be refused.
  NexusReplyHead reply = good_reply(0, 0);
  reply.result = result;
  reply.printed_size = 40;
  std::memset(&reply.head, 'x', sizeof reply.head);
  return reply;
}

TEST(NexusReply, SoundRepliesAndTheirCounts) {
  EXPECT_TRUE(nexus_reply_is_sound(good_reply(2, 3)));
  EXPECT_EQ(nexus_reply_counts(good_reply(2, 3)), 6u);
  // 1024 * 1024 = 1048576 counts is still accepted; 1025 * 1024 is refused in the next test.
  EXPECT_TRUE(nexus_reply_is_sound(good_reply(1024, 1024)));
  EXPECT_TRUE(nexus_reply_is_sound(good_reply(0, 2000)));
  EXPECT_EQ(nexus_reply_counts(good_reply(0, 2000)), 0u);
  // A refusal carries no counts and may leave its rows as they came.
  for (int32_t result : {1, -1}) {
    EXPECT_TRUE(nexus_reply_is_sound(refusal(result))) << result;
    EXPECT_EQ(nexus_reply_counts(refusal(result)), 0u);
  }
  NexusReplyHead most_printed = refusal(-1);
  most_printed.printed_size = kMaxNexusPrinted;
  EXPECT_TRUE(nexus_reply_is_sound(most_printed));
}

TEST(NexusReply, UnsoundRepliesRefused) {
  const std::vector<std::pair<std::string, std::function<void(NexusReplyHead&)>>> faults = {
      {"magic", [](NexusReplyHead& r) { r.magic = kNexusRequestMagic; }},
      {"result 2", [](NexusReplyHead& r) { r.result = 2; }},
      {"result -2", [](NexusReplyHead& r) { r.result = -2; }},
      {"layout 2", [](NexusReplyHead& r) { r.last_area = 2; }},
      {"layout -1", [](NexusReplyHead& r) { r.last_area = -1; }},
      {"printed too long", [](NexusReplyHead& r) { r.printed_size = kMaxNexusPrinted + 1; }},
      {"negative count", [](NexusReplyHead& r) { r.info.histo_count = -2; }},
      {"negative length", [](NexusReplyHead& r) { r.info.histo_length = -3; }},
      {"both negative",
       [](NexusReplyHead& r) {
         r.info.histo_count = -2;
         r.info.histo_length = -3;
         // The product of -2 and -3 is 6, so 24 bytes agree with the shape and the signs alone are
         // wrong.
         r.count_bytes = 24;
       }},
      {"beyond the limit",
       [](NexusReplyHead& r) {
         r.info.histo_count = 1025;
         r.info.histo_length = 1024;
         r.count_bytes = 4ull * 1025 * 1024;
       }},
      {"product past the int range",
       [](NexusReplyHead& r) {
         r.info.histo_count = 65536;
         r.info.histo_length = 65536;
         // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits; a check that multiplied in that
         // width would find 0 bytes in agreement.
         r.count_bytes = 0;
       }},
      {"counts short", [](NexusReplyHead& r) { r.count_bytes -= 4; }},
      {"counts long", [](NexusReplyHead& r) { r.count_bytes += 4; }},
      {"summary unterminated", [](NexusReplyHead& r) { r.head.summary_line[40] = 'x'; }},
      {"comment unterminated", [](NexusReplyHead& r) { r.head.comment_line[62] = 'x'; }},
      {"start date unterminated", [](NexusReplyHead& r) { r.head.start_date[9] = 'x'; }},
      {"start time unterminated", [](NexusReplyHead& r) { r.head.start_time[8] = 'x'; }},
      {"stop date unterminated", [](NexusReplyHead& r) { r.head.stop_date[9] = 'x'; }},
      {"stop time unterminated", [](NexusReplyHead& r) { r.head.stop_time[8] = 'x'; }},
  };
  for (const auto& fault : faults) {
    NexusReplyHead reply = good_reply(2, 3);
    fault.second(reply);
    EXPECT_FALSE(nexus_reply_is_sound(reply)) << fault.first;
  }
  NexusReplyHead refusal_with_counts = refusal(-1);
  refusal_with_counts.count_bytes = 4;
  EXPECT_FALSE(nexus_reply_is_sound(refusal_with_counts));
}

}  // namespace
