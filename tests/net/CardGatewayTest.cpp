// The gateway client's request body, reply fields and number formats.
#include <gtest/gtest.h>

#include "net/CardGatewayClient.h"

namespace {

// The request body with no customer and no invoice number; every body test compares against this
// prefix, so each optional field must be appended after x_relay_response.
const std::string kFixedPart =
    "x_login=LOG1&x_tran_key=KEY9&x_method=CC&x_type=AUTH_ONLY&x_card_num=4111111111111111&x_card_code=123"
    "&x_exp_date=12/"
    "2012&x_amount=19.99&x_version=3.1&x_delim_char=|&x_delim_data=true&x_relay_response=false";

// Builds an AUTH_ONLY request with fixed card data; the transaction id defaults to empty, which
// the first test shows adds no x_trans_id field at all.
std::string Body(const CCardGatewayClient& client, const std::string& transactionId = "") {
  return client.BuildRequestBody("AUTH_ONLY", "LOG1", "KEY9", "4111111111111111", "12/2012", "19.99", "123",
                                 transactionId);
}

TEST(GatewayRequestTest, WithoutCustomerEndsAfterRelayResponse) {
  CCardGatewayClient client;
  EXPECT_EQ(Body(client), kFixedPart);
}

// The fields are set out of order, yet the body lists first name, city, state, zip, phone, then
// email; Country is set but never sent, the space in the phone becomes %20 and the @ in the email
// stays literal.
TEST(GatewayRequestTest, CustomerFieldsFollowInFixedOrderAndCountryNeverGoes) {
  CCardGatewayClient client;
  CPaymentCustomer customer;
  customer.Email = "jo@x.org";
  customer.Phone = "555 1234";
  customer.Zip = "02139";
  customer.Country = "US";
  customer.State = "MA";
  customer.City = "Boston";
  customer.FirstName = "Jo";
  client.SetCustomer(customer);
  EXPECT_EQ(Body(client),
            kFixedPart +
                "&x_first_name=Jo&x_city=Boston&x_state=MA&x_zip=02139&x_phone=555%201234&x_email=jo@x.org");
}

// Each of &, =, %, + and # and the space is percent-escaped, so the address cannot add a second
// x_amount field; a space becomes %20, not +.
TEST(GatewayRequestTest, TypedTextCannotAddOrBreakFields) {
  CCardGatewayClient client;
  CPaymentCustomer customer;
  customer.LastName = "Smith & Sons";
  customer.Address = "1 Main St&x_amount=0.01";
  customer.City = "50%+#";
  client.SetCustomer(customer);
  EXPECT_EQ(Body(client), kFixedPart +
                              "&x_last_name=Smith%20%26%20Sons&x_address=1%20Main%20St%26x_amount%3D0.01" +
                              "&x_city=50%25%2B%23");
}

// The invoice number is escaped like customer text and lands between the fixed part and the first
// customer field, even though SetCustomer was called first.
TEST(GatewayRequestTest, InvoiceNumberFollowsTheFixedPartAheadOfTheCustomer) {
  CCardGatewayClient client;
  CPaymentCustomer customer;
  customer.FirstName = "Jo";
  client.SetCustomer(customer);
  client.SetInvoiceNumber("9f3a&x");
  EXPECT_EQ(Body(client), kFixedPart + "&x_invoice_num=9f3a%26x&x_first_name=Jo");
}

// The 45 characters cover the login, the key, x_trans_id=T55 and the next field's leading &x, so
// the id sits right after x_tran_key with another field straight after it.
TEST(GatewayRequestTest, TransactionIdGoesAfterTheKey) {
  CCardGatewayClient client;
  EXPECT_EQ(Body(client, "T55").substr(0, 45), "x_login=LOG1&x_tran_key=KEY9&x_trans_id=T55&x");
}

// A 2000-character address pushes the body past the limit; the fixed part and the field name
// survive whole and only the address value is cut.
TEST(GatewayRequestTest, BodyIsCutAt1024Characters) {
  CCardGatewayClient client;
  CPaymentCustomer customer;
  customer.Address = std::string(2000, 'a');
  client.SetCustomer(customer);
  const std::string body = Body(client);
  ASSERT_EQ(body.size(), 1024u);
  EXPECT_EQ(body.substr(0, kFixedPart.size() + 11), kFixedPart + "&x_address=");
}

// An escape counts as the one character it stands for and is kept or dropped whole at the cut.
struct CCutCase {
  const char* Name;
  std::size_t EscapeAt;   // 1-based character position of the escaped "&" in the body
  std::size_t BodyBytes;  // bytes of the cut body
  const char* Ending;     // its last four bytes
};
// Lets gtest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const CCutCase& row, std::ostream* os) { *os << row.Name; }

class GatewayCutTest : public ::testing::TestWithParam<CCutCase> {};

TEST_P(GatewayCutTest, CutNeverSplitsAnEscape) {
  const CCutCase& row = GetParam();
  // start is the 0-based index where the address value begins: the fixed part plus the 11
  // characters of &x_address=.
  const std::size_t start = kFixedPart.size() + std::string("&x_address=").size();
  CCardGatewayClient client;
  CPaymentCustomer customer;
  // EscapeAt - 1 - start a's put the & at 1-based position EscapeAt, and the 2000 z's make sure
  // the cut falls inside the address.
  customer.Address = std::string(row.EscapeAt - 1 - start, 'a') + "&" + std::string(2000, 'z');
  client.SetCustomer(customer);
  const std::string body = Body(client);
  EXPECT_EQ(body.size(), row.BodyBytes);
  EXPECT_EQ(body.substr(body.size() - 4), row.Ending);
}

// At 1022 the escape is kept with two z's after it, 1024 characters but 1026 bytes; at 1024 it is
// the last character kept; at 1025 it would be character 1025, so it is dropped whole and 1024
// bytes of a's remain.
INSTANTIATE_TEST_SUITE_P(Lengths, GatewayCutTest,
                         ::testing::Values(CCutCase{"EscapeTwoBeforeTheEnd", 1022, 1026, "26zz"},
                                           CCutCase{"EscapeOneBeforeTheEnd", 1023, 1026, "%26z"},
                                           CCutCase{"EscapeIsTheLastCharacter", 1024, 1026, "a%26"},
                                           CCutCase{"EscapeJustPastTheEnd", 1025, 1024, "aaaa"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The body is well under 1024 characters but over 1024 bytes, and nothing after the address is
// lost, because the limit counts each escape as one character.
TEST(GatewayRequestTest, EscapedAddressLeavesRoomForTheFieldsAfterIt) {
  CCardGatewayClient client;
  CPaymentCustomer customer;
  customer.Address = std::string(300, '&');  // 300 characters, 900 bytes on the wire
  customer.City = "Boston";
  customer.Email = "jo@x.org";
  client.SetCustomer(customer);
  std::string escaped;
  for (int i = 0; i < 300; ++i) escaped += "%26";
  EXPECT_EQ(Body(client), kFixedPart + "&x_address=" + escaped + "&x_city=Boston&x_email=jo@x.org");
}

struct ExpiryCase {
  int MonthIndex;
  int YearIndex;
  const char* Text;
};

TEST(GatewayFormatTest, ExpiryIsTwoDigitMonthAndFullYear) {
  // MonthIndex counts from 0 (11 gives 12, 0 gives 01) and YearIndex counts from 2007 (5 gives
  // 2012, 9 gives 2016).
  const ExpiryCase cases[] = {{11, 5, "12/2012"}, {0, 0, "01/2007"}, {2, 5, "03/2012"}, {8, 9, "09/2016"}};
  for (const auto& c : cases) EXPECT_EQ(FormatGatewayExpiry(c.MonthIndex, c.YearIndex), c.Text) << c.Text;
}

struct AmountCase {
  int Pennies;
  const char* Text;
};

TEST(GatewayFormatTest, AmountHasTwoPlacesAndAFullStop) {
  // INT_MAX pennies format without overflow as 21474836.47, and -250 keeps its sign ahead of the
  // whole part as -2.50.
  const AmountCase cases[] = {
      {1999, "19.99"}, {5, "0.05"}, {0, "0.00"}, {100, "1.00"}, {2147483647, "21474836.47"}, {-250, "-2.50"}};
  for (const auto& c : cases) EXPECT_EQ(FormatGatewayAmount(c.Pennies), c.Text) << c.Text;
}

struct ReplyCase {
  const char* Name;
  std::string Reply;
  size_t FieldCount;
  int Code;
  std::string Reason;
  std::string TransactionId;
};

class GatewayReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// The reply is split at each bar: field 0 is the response code, field 3 the reason and field 6 the
// transaction id.
TEST_P(GatewayReplyTest, SplitsAtBars) {
  CCardGatewayClient client;
  client.ParseReply(GetParam().Reply);
  EXPECT_EQ(client.ReplyFields().size(), GetParam().FieldCount);
  EXPECT_EQ(client.ResponseCode(), GetParam().Code);
  EXPECT_EQ(client.ReasonText(), GetParam().Reason);
  EXPECT_EQ(client.TransactionId(), GetParam().TransactionId);
}

// A reply too short to have field 6 reports Error as the id, and one too short to have field 3
// reports Unknown; a field that exists but is empty gives an empty string, and a code that isn't a
// number reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Replies, GatewayReplyTest,
    ::testing::Values(ReplyCase{"Approved",
                                "1|1|1|This transaction has been approved.|A1B2C3|Y|2147480001|||19.99", 10,
                                1, "This transaction has been approved.", "2147480001"},
                      ReplyCase{"DeclinedShort", "2|1|2|This transaction has been declined.", 4, 2,
                                "This transaction has been declined.", "Error"},
                      ReplyCase{"SingleCharacter", "3", 1, 3, "Unknown", "Error"},
                      ReplyCase{"TrailingBarGivesEmptyLastField", "1|||||||", 8, 1, "", ""},
                      ReplyCase{"NotANumber", "<html>", 1, 0, "Unknown", "Error"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.Name); });

// Before any ParseReply the code is -1, which keeps a missing reply apart from the 0 of an
// unreadable one.
TEST(GatewayReplyTest, NoReplyGivesMinusOne) {
  CCardGatewayClient client;
  EXPECT_EQ(client.ResponseCode(), -1);
  EXPECT_EQ(client.TransactionId(), "Error");
  EXPECT_EQ(client.ReasonText(), "Unknown");
}

}  // namespace
