// The rules of what goes to the broker, without one: the analogue inputs' dead band and
// rates on a clock of the test's own, the waits between tries, the options, who takes a
// card's name, and Home Assistant's configurations as it reads them.
#include "card_mqtt/ha_discovery.h"
#include "card_mqtt/mqtt_backoff.h"
#include "card_mqtt/mqtt_settings.h"
#include "card_mqtt/name_claim.h"
#include "card_mqtt/reading_rate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace card_mqtt;
using namespace std::chrono_literals;

TEST(ReadingRate, PastTheDeadBandAtMostOnceASecondAndAtLeastOnceAMinute)
{
    ReadingRate rate(0.02);
    const auto t = ReadingRate::Clock::time_point{} + 1h;
    EXPECT_TRUE(rate.offer(2.50, t)) << "the first reading goes at once";
    EXPECT_FALSE(rate.offer(2.51, t + 2s)) << "within the dead band";
    ReadingRate held(0.02);
    EXPECT_TRUE(held.offer(2.50, t));
    EXPECT_FALSE(held.offer(2.60, t + 500ms)) << "moved, within a second of the last";
    EXPECT_EQ(held.nextDue(), t + 1s) << "then due a second after the last";
    EXPECT_TRUE(held.offer(2.61, t + 1s));
    EXPECT_EQ(held.latest(), 2.61);
    // A card that keeps its value sends it once a minute, not ten times a second.
    int sent = 0;
    for (auto at = t + 1100ms; at < t + 1100ms + 120s; at += 100ms)
        sent += held.offer(2.61, at) ? 1 : 0;
    EXPECT_EQ(sent, 2);
    // A reading that sweeps at every poll: once a second.
    sent = 0;
    double volts = 0;
    for (auto at = t + 200s; at < t + 210s; at += 100ms, volts += 0.05)
        sent += rate.offer(volts, at) ? 1 : 0;
    EXPECT_GE(sent, 9);
    EXPECT_LE(sent, 10);
}

TEST(MqttBackoff, DoublesToThirtySecondsWithJitterAndStartsOverAfterASteadyConnection)
{
    MqttBackoff backoff;
    std::vector<long long> waits;
    for (int i = 0; i < 8; ++i)
        waits.push_back(backoff.next().count());
    EXPECT_GE(waits[0], 800);
    EXPECT_LE(waits[0], 1200);
    EXPECT_GE(waits[1], 1600);
    EXPECT_GE(waits[7], 24000);
    EXPECT_LE(waits[7], 36000);
    const auto now = MqttBackoff::Clock::now();
    backoff.connected(now);
    backoff.disconnected(now + 5s);  // taken over at once: no faster than before
    EXPECT_GE(backoff.next().count(), 24000);
    backoff.connected(now);
    backoff.disconnected(now + 120s);
    EXPECT_LE(backoff.next().count(), 1200);
}

TEST(MqttSettings, TheBrokersAddressAndTheOptionsAreReadOrRefusedSayingWhat)
{
    MqttSettings settings;
    EXPECT_EQ(readMqttUrl("mqtt://pi.local", settings, card_link::Language::English), "");
    EXPECT_EQ(settings.port, 1883);
    EXPECT_FALSE(settings.tls);
    EXPECT_EQ(readMqttUrl("mqtts://ha@broker.lan:9883", settings, card_link::Language::English), "");
    EXPECT_TRUE(settings.tls);
    EXPECT_EQ(settings.user, "ha");
    EXPECT_EQ(settings.host, "broker.lan");
    EXPECT_EQ(settings.port, 9883);
    EXPECT_EQ(readMqttUrl("mqtts://[::1]", settings, card_link::Language::English), "");
    EXPECT_EQ(settings.host, "::1");
    EXPECT_EQ(settings.port, 8883);
    for (const char* bad : {"pi.local", "http://pi", "mqtt://", "mqtt://pi:0", "mqtt://pi:70000", "mqtt://pi/topic",
                            "mqtt://pi:", "mqtt://[pi]:1"})
        EXPECT_NE(readMqttUrl(QString::fromLatin1(bad), settings, card_link::Language::English), "") << bad;
    EXPECT_TRUE(readMqttUrl("mqtt://", settings, card_link::Language::Italian).contains("manca il nome"));
    EXPECT_TRUE(readPasswordFile("/no/such/file", settings, card_link::Language::English).startsWith("cannot read /no/such/file"));
    QTemporaryFile password;
    ASSERT_TRUE(password.open());
    password.write("s3cret\nignored\n");
    password.close();
    password.setPermissions(password.permissions() | QFileDevice::ReadOther);
    EXPECT_EQ(readPasswordFile(password.fileName(), settings, card_link::Language::English), "");
    EXPECT_EQ(settings.password, "s3cret");
    EXPECT_TRUE(settings.passwordWarning.contains("every user of this machine may read"));
    password.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(readPasswordFile(password.fileName(), settings, card_link::Language::English), "");
    EXPECT_EQ(settings.passwordWarning, "");
    // A password in the address is refused, pointing to the file, without being repeated.
    const QString inUrl = readMqttUrl("mqtt://pelmora:s3cret@pi.local", settings, card_link::Language::English);
    EXPECT_TRUE(inUrl.contains("'mqtt://pelmora:***@pi.local'") && inUrl.contains("--mqtt-password-file")) << inUrl.toStdString();
    EXPECT_EQ(settings.haStatusTopic, "homeassistant/status");
    EXPECT_EQ(readMqttOption("ha-status-topic", "hass/status", settings, card_link::Language::English), "");
    EXPECT_EQ(settings.haStatusTopic, "hass/status");
    EXPECT_NE(readMqttOption("ha-status-topic", "hass/#", settings, card_link::Language::English), "");
    EXPECT_NE(readTopicPrefix("pelmora/#", settings.topicPrefix, card_link::Language::English), "");
    EXPECT_NE(readTopicPrefix("/pelmora", settings.topicPrefix, card_link::Language::English), "");
    EXPECT_EQ(readTopicPrefix("home/cards", settings.topicPrefix, card_link::Language::English), "");
    EXPECT_NE(readDeadband("-0.1", settings, card_link::Language::English), "");
    EXPECT_EQ(readDeadband("0.1", settings, card_link::Language::English), "");
    EXPECT_EQ(settings.deadband, 0.1);
}

TEST(NameClaim, TakenWhenFreeOwnOrItsHolderOfflineAndKeptByWhicheverRecordCameFirst)
{
    NameClaim claim("pelmorad", "tank", "/dev/ttyUSB0");
    const Holder other{"pelmora", "kitchen", "0123456789abcdef"};
    EXPECT_NE(NameClaim("pelmorad", "tank", "/dev/ttyUSB1").self().id, claim.self().id) << "another card, another holder";
    EXPECT_EQ(Holder::fromRecord(other.record())->machine, "kitchen");
    Holder seen;
    const auto takes = [&](const std::optional<Holder>& recorded, const QByteArray& availability) {
        claim.connected();
        claim.heardRecord(recorded ? recorded->record() : QByteArray());
        claim.heardAvailability(availability);
        return claim.mayTake(seen);
    };
    EXPECT_TRUE(takes(std::nullopt, ""));
    EXPECT_TRUE(takes(claim.self(), "online")) << "its own word, still there after a power cut";
    EXPECT_TRUE(takes(other, "offline"));
    EXPECT_FALSE(takes(other, "online"));
    EXPECT_EQ(seen.id, other.id);

    // Two take it at once: another's record before this one's acknowledgement wins.
    ASSERT_TRUE(takes(std::nullopt, ""));
    claim.heardRecord(other.record());
    EXPECT_FALSE(claim.recordAcknowledged(seen));
    ASSERT_TRUE(takes(std::nullopt, ""));
    claim.heardRecord(claim.self().record());
    EXPECT_TRUE(claim.recordAcknowledged(seen));
    EXPECT_EQ(claim.heardRecord(other.record()), NameClaim::Then::ClaimAgain) << "came after: the record is put back";
    EXPECT_EQ(claim.heardRecord(claim.self().record()), NameClaim::Then::Nothing);
}

TEST(HomeAssistantDiscovery, EighteenEntitiesOfOneDeviceEachWithItsTopics)
{
    const QList<DiscoveryMessage> messages = discoveryMessages({"homeassistant", "home/cards", "tank", "1.0"});
    ASSERT_EQ(messages.size(), 18);
    QSet<QString> uniqueIds;
    QMap<QString, int> components;
    for (const DiscoveryMessage& message : messages) {
        const QJsonObject config = QJsonDocument::fromJson(message.payload).object();
        ASSERT_FALSE(config.isEmpty()) << message.topic.toStdString();
        const QString component = message.topic.section('/', 1, 1);
        ++components[component];
        EXPECT_TRUE(message.topic.startsWith("homeassistant/" + component + "/home_cards_tank/")) << message.topic.toStdString();
        EXPECT_TRUE(message.topic.endsWith("/config"));
        uniqueIds.insert(config["unique_id"].toString());
        EXPECT_EQ(config["default_entity_id"].toString(), component + "." + config["unique_id"].toString());
        EXPECT_EQ(config["availability_mode"].toString(), "all");
        EXPECT_EQ(config["availability"].toArray().size(), 2);
        EXPECT_EQ(config["device"]["identifiers"].toArray().first().toString(), "home_cards_tank");
        EXPECT_EQ(config["origin"]["name"].toString(), "Pelmora");
        EXPECT_TRUE(config["state_topic"].toString().startsWith("home/cards/tank/"));
    }
    EXPECT_EQ(uniqueIds.size(), 18);
    EXPECT_EQ(components.value("switch"), 8);
    EXPECT_EQ(components.value("binary_sensor"), 8);
    EXPECT_EQ(components.value("sensor"), 2);
    const QJsonObject first = QJsonDocument::fromJson(messages.first().payload).object();
    EXPECT_EQ(first["name"].toString(), "Interruttore 1");
    EXPECT_EQ(first["command_topic"].toString(), "home/cards/tank/output/1/set");
    const QJsonObject analog = QJsonDocument::fromJson(messages.last().payload).object();
    EXPECT_EQ(analog["name"].toString(), "Ingresso analogico 2");
    EXPECT_EQ(analog["device_class"].toString(), "voltage");
    EXPECT_EQ(analog["unit_of_measurement"].toString(), "V");
    EXPECT_EQ(analog["state_class"].toString(), "measurement");
    EXPECT_EQ(analog["suggested_display_precision"].toInt(), 2);
}
