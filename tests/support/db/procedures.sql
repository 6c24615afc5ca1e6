-- The stored procedures the cabinet calls, one per query of its table. They run with their
-- definer's rights: the gateway's account may only execute them.
USE quendle;
DELIMITER //

CREATE PROCEDURE QNDN_GetTournamentStatus(IN p_unit VARCHAR(32))
BEGIN
  SELECT COALESCE((SELECT online_mode FROM unit_status WHERE unit_id = p_unit), 0);
END//

CREATE PROCEDURE GAME_SetAdjustment(IN p_unit VARCHAR(32), IN p_id INT, IN p_value INT,
                                    IN p_changed VARCHAR(64))
BEGIN
  INSERT INTO adjustments VALUES (p_unit, p_id, p_value, p_changed)
    ON DUPLICATE KEY UPDATE value = p_value, changed = p_changed;
END//

CREATE PROCEDURE GAME_GetUnitAdjustmentsNoDesc(IN p_unit VARCHAR(32))
BEGIN
  SELECT unit_id, adjustment_id, value, changed FROM adjustments
    WHERE unit_id = p_unit ORDER BY adjustment_id;
END//

CREATE PROCEDURE GAME_SubmitPayInfo3(IN p_trail INT UNSIGNED, IN p_unit VARCHAR(32), IN p_seq INT,
    IN p_a VARCHAR(32), IN p_b VARCHAR(32), IN p_kind INT, IN p_amount FLOAT, IN p_label VARCHAR(32))
BEGIN
  INSERT IGNORE INTO pay_info (trail, unit_id, sequence, text_a, text_b, kind, amount, label)
    VALUES (p_trail, p_unit, p_seq, p_a, p_b, p_kind, p_amount, p_label);
END//

CREATE PROCEDURE GAME_SubmitPayInfo3NoID(IN p_trail INT UNSIGNED, IN p_unit VARCHAR(32), IN p_seq INT,
    IN p_a VARCHAR(32), IN p_b VARCHAR(32), IN p_extra VARCHAR(32), IN p_kind INT, IN p_amount FLOAT,
    IN p_label VARCHAR(32))
BEGIN
  INSERT IGNORE INTO pay_info (trail, unit_id, sequence, text_a, text_b, extra, kind, amount, label)
    VALUES (p_trail, p_unit, p_seq, p_a, p_b, p_extra, p_kind, p_amount, p_label);
END//

CREATE PROCEDURE QNDN_GetAdvertisementsForTitle(IN p_title VARCHAR(32))
BEGIN
  SELECT ad_id, kind, name, file_name, s0, s1, s2, s3, s4, s5, s6, s7, s8, s9,
         checksum, size, url, weight
    FROM advertisements WHERE title = p_title ORDER BY ad_id;
END//

CREATE PROCEDURE QNDN_GetAdvertisementKnownDownloads(IN p_unit VARCHAR(32))
BEGIN
  SELECT ad_id, file_name FROM known_downloads WHERE unit_id = p_unit ORDER BY ad_id;
END//

CREATE PROCEDURE QNDN_GetFileTransferListByType(IN p_unit VARCHAR(32), IN p_kind VARCHAR(32))
BEGIN
  SELECT id, kind, path, size, crc, host, target FROM file_transfers
    WHERE unit_id = p_unit AND kind = p_kind ORDER BY id;
END//

CREATE PROCEDURE QNDN_GetTimestamp()
BEGIN
  SELECT DATE_FORMAT(UTC_TIMESTAMP(), '%Y-%m-%d %H:%i:%s');
END//

CREATE PROCEDURE GAME_SubmitTelemetryData(IN p_unit VARCHAR(32), IN p_item INT, IN p_at VARCHAR(32),
                                          IN p_value FLOAT, IN p_text VARCHAR(32))
BEGIN
  INSERT INTO telemetry (unit_id, item, at, value, text) VALUES (p_unit, p_item, p_at, p_value, p_text);
END//

CREATE PROCEDURE QNDN_SubmitByteTraffic(IN p_unit VARCHAR(32), IN p_at VARCHAR(32), IN p_c1 INT UNSIGNED,
    IN p_c2 INT UNSIGNED, IN p_c3 INT UNSIGNED, IN p_c4 INT UNSIGNED, IN p_c5 INT UNSIGNED)
BEGIN
  INSERT INTO byte_traffic (unit_id, at, c1, c2, c3, c4, c5)
    VALUES (p_unit, p_at, p_c1, p_c2, p_c3, p_c4, p_c5);
END//

CREATE PROCEDURE QNDN_GetPhysicalGameRecord3(IN p_unit VARCHAR(32))
BEGIN
  SELECT unit_id, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17
    FROM physical_games WHERE unit_id = p_unit;
END//

CREATE PROCEDURE QNDN_SetBuildData(IN p_unit VARCHAR(32), IN p_version VARCHAR(32),
                                   IN p_a VARCHAR(32), IN p_b VARCHAR(32))
BEGIN
  INSERT INTO build_data VALUES (p_unit, p_version, p_a, p_b)
    ON DUPLICATE KEY UPDATE version = p_version, location_a = p_a, location_b = p_b;
END//

CREATE PROCEDURE GAME_SubmitInputDiag(IN p_unit VARCHAR(32), IN p_report VARCHAR(128),
    IN p_at VARCHAR(32), IN p_a INT UNSIGNED, IN p_b INT UNSIGNED, IN p_value FLOAT)
BEGIN
  INSERT INTO input_diag (unit_id, report, at, a, b, value)
    VALUES (p_unit, p_report, p_at, p_a, p_b, p_value);
END//

CREATE PROCEDURE QNDN_SetIMEI(IN p_unit VARCHAR(32), IN p_imei VARCHAR(32))
BEGIN
  INSERT INTO imei VALUES (p_unit, p_imei) ON DUPLICATE KEY UPDATE imei = p_imei;
END//

CREATE PROCEDURE GAME_SubmitMirrorAudit(IN p_unit VARCHAR(32), IN p_counter INT,
                                        IN p_value VARCHAR(32), IN p_at VARCHAR(32))
BEGIN
  INSERT INTO mirror_audits (unit_id, counter_id, value, at) VALUES (p_unit, p_counter, p_value, p_at);
END//

CREATE PROCEDURE GAME_SubmitCumulativeAudit(IN p_unit VARCHAR(32), IN p_counter INT,
    IN p_value VARCHAR(32), IN p_period INT, IN p_at VARCHAR(32))
BEGIN
  INSERT INTO cumulative_audits (unit_id, counter_id, value, period, at)
    VALUES (p_unit, p_counter, p_value, p_period, p_at);
END//

CREATE PROCEDURE GAME_SubmitGamePlayInfo(IN p_unit VARCHAR(32), IN p_started VARCHAR(32),
    IN p_ended VARCHAR(32), IN p_count INT, IN p_len_b VARCHAR(32), IN p_len_a VARCHAR(32),
    IN p_a VARCHAR(32), IN p_b VARCHAR(32), IN p_value INT)
BEGIN
  INSERT INTO game_plays (unit_id, started, ended, game_count, length_b, length_a, text_a, text_b, value)
    VALUES (p_unit, p_started, p_ended, p_count, p_len_b, p_len_a, p_a, p_b, p_value);
END//

DELIMITER ;
