-- Rows the tests and the request tool read back.
USE quendle;
INSERT INTO unit_status VALUES ('TESTUNIT0001', 2);
INSERT INTO adjustments VALUES ('TESTUNIT0001', 3, 50, '2026-12-01 10:00:00'),
                               ('TESTUNIT0001', 7, 2, '2026-12-02 11:30:00');
INSERT INTO advertisements (ad_id, title, kind, name, file_name, s0, s1, checksum, size, url, weight)
  VALUES (101, 'Velquar', 1, 'Spring league', 'ad101.ogv', 8, 22, '5f3a09c1', 183422, 'ads/ad101.ogv', 3);
INSERT INTO known_downloads VALUES ('TESTUNIT0001', 101, 'ad101.ogv');
INSERT INTO file_transfers VALUES (9001, 'TESTUNIT0001', 'update', 'up/9001.bin', 4096, 3735928559,
                                   'files.test', 'update/9001.bin');
INSERT INTO physical_games VALUES ('TESTUNIT0001', 'Velquar', 'QDL-2', 'US', 'site 14', 'bank 2',
  'a6', 'a7', 'a8', 'a9', 'a10', 'a11', 'a12', 'a13', 'a14', 'a15', 'a16', 'a17');
